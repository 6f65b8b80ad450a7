/*
 * Turns a Journal into text and back, and replaces, removes or sets aside the file that holds it.
 * WriteJournal writes the whole text under the ".journal.new" name and then renames it to
 * ".journal". ReadJournal parses the lines strictly in the order of format, then checks the
 * directory and the names. format and parse must change together, since a line that parse does not
 * know makes the whole journal unusable.
 */
#include "InstallJournal.h"

#include <sstream>
#include <string_view>

#include "FileLines.h"
#include "InstallPaths.h"
#include "InstallStateFiles.h"
#include "InstallableName.h"
#include "VersionRecord.h"

namespace {

const char kHeading[] = "TAVROUpdate installation";
// In the order of JournalState's enumerators: format uses the state as an index and parseState
// casts the index back, so "committed", at 2, is JournalState::Committed.
const char* const kStates[] = {"preparing", "switching", "committed", "cleanup"};

CString journalPath(const CString& directory) { return InstallStatePath(directory, ".journal"); }
CString unfinishedJournalPath(const CString& directory) { return InstallStatePath(directory, ".journal.new"); }
CString rejectedJournalPath(const CString& directory) { return InstallStatePath(directory, ".journal.rejected"); }

std::string format(const Journal& journal)
{
    // Sized before it is written: the text names every file of the update,
    // which may be 100,000, and growing it would hold two copies at once.
    size_t size = 80 + journal.directory.str().size() + journal.version.str().size();
    for (const JournalFile& file : journal.files)
        size += 6 + kLongestDigestText + kLongestIdentityText + file.name.str().size();
    for (const JournalLeftover& leftover : journal.leftovers)
        size += 10 + kLongestIdentityText + leftover.path.str().size();
    std::string text;
    text.reserve(size);
    text.append(kHeading).append("\n");
    text.append("state ").append(kStates[static_cast<int>(journal.state)]).append("\n");
    text.append("directory ").append(journal.directory.str()).append("\n");
    text.append("version ").append(journal.version.str()).append("\n");
    for (const JournalFile& file : journal.files) {
        // A removed file must have `old` set, which is read here without a check. Its line has no
        // digest, because no new file takes its place.
        if (file.removed) {
            AppendIdentity(text.append("gone "), *file.old);
        } else {
            AppendDigest(text.append(file.old ? "old " : "new "), file.newFile);
            if (file.old)
                AppendIdentity(text.append(" "), *file.old);
        }
        text.append(" ").append(file.name.str()).append("\n");
    }
    for (const JournalLeftover& leftover : journal.leftovers) {
        AppendIdentity(text.append("leftover "), leftover.identity);
        text.append(" ").append(leftover.path.str()).append("\n");
    }
    // parse refuses text without this line, so a journal cut short is not taken for a whole one.
    text.append("end\n");
    return text;
}

bool parseState(const std::string& word, JournalState& state)
{
    for (int i = 0; i < 4; ++i)
        if (word == kStates[i]) {
            state = static_cast<JournalState>(i);
            return true;
        }
    return false;
}

// The key decides what is taken from `rest`: digest and identity for "old", the digest alone for
// "new", the identity alone for "gone". What is left is the name, spaces included, which
// namesOnlyOurFiles judges later.
bool parseFile(const std::string& key, std::string_view rest, Journal& journal)
{
    JournalFile file;
    file.removed = key == "gone";
    if (!file.removed) {
        const std::optional<FileDigest> digest = TakeDigest(rest);
        if (!digest)
            return false;
        file.newFile = *digest;
    }
    if (key != "new") {
        file.old = TakeIdentity(rest);
        if (!file.old)
            return false;
    }
    file.name = CString(std::string(rest).c_str());
    journal.files.push_back(file);
    return true;
}

bool parseLeftover(std::string_view rest, Journal& journal)
{
    const std::optional<durable::FileIdentity> identity = TakeIdentity(rest);
    if (!identity)
        return false;
    journal.leftovers.push_back({CString(std::string(rest).c_str()), *identity});
    return true;
}

// Reads the fields in the order format writes them.
bool parse(const std::string& text, Journal& journal)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeading)
        return false;
    bool ended = false;
    // Counts the accepted lines and so fixes their order: state at 0, directory at 1, version at
    // 2, files and leftovers from 3 on. A second "state" line meets a count above 0 and is
    // refused.
    int fieldsSeen = 0;
    while (std::getline(lines, line)) {
        if (ended)
            return false;
        if (line == "end") {
            ended = true;
            continue;
        }
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            return false;
        const std::string key = line.substr(0, space);
        // A view into `line`, valid only until the next getline, so what is kept from it has to be
        // copied.
        const std::string_view rest = std::string_view(line).substr(space + 1);
        if (key == "state" && fieldsSeen == 0) {
            if (!parseState(std::string(rest), journal.state))
                return false;
        } else if (key == "directory" && fieldsSeen == 1) {
            journal.directory = CString(std::string(rest).c_str());
        } else if (key == "version" && fieldsSeen == 2) {
            journal.version = CString(std::string(rest).c_str());
        } else if ((key == "old" || key == "new" || key == "gone") && fieldsSeen >= 3 && journal.leftovers.empty()) {
            if (!parseFile(key, rest, journal))
                return false;
        } else if (key == "leftover" && fieldsSeen >= 3) {
            if (!parseLeftover(rest, journal))
                return false;
        } else {
            return false;
        }
        ++fieldsSeen;
    }
    return ended && fieldsSeen >= 3;
}

// Recovery removes and renames what the journal names, so it must name
// nothing but the installation's own files, all in its directory, which is
// reached without a link.
bool namesOnlyOurFiles(const Journal& journal)
{
    if (!IsPlainDirectoryPath(journal.directory) || !IsJournalText(journal.directory) ||
        !IsJournalText(journal.version))
        return false;
    for (const JournalFile& file : journal.files)
        if (!IsInstallableName(file.name.str()))
            return false;
    // A leftover is stored as a full path, unlike a file's plain name, so its directory has to be
    // compared as well.
    for (const JournalLeftover& leftover : journal.leftovers)
        if (!IsBackupPath(leftover.path) || DirectoryOf(leftover.path) != journal.directory)
            return false;
    return true;
}

}  // namespace

JournalFound ReadJournal(const CString& directory, Journal& journal)
{
    const CString path = journalPath(directory);
    std::string text;
    // Only a path known to be missing means no journal. Any other failed read is Unusable, so that
    // recovery does not go on as if nothing had been under way.
    if (!durable::ReadSmallFile(path, text))
        return durable::KindOf(path) == durable::PathKind::Missing ? JournalFound::None : JournalFound::Unusable;
    // parse appends to the lists, so entries the caller's journal held must go first. After
    // Unusable the journal may be partly filled.
    journal = Journal();
    return parse(text, journal) && journal.directory == directory && namesOnlyOurFiles(journal)
               ? JournalFound::Read
               : JournalFound::Unusable;
}

bool WriteJournal(const Journal& journal)
{
    const CString unfinished = unfinishedJournalPath(journal.directory);
    // Each step runs only if the one before succeeded. When the write fails, the rename is not
    // tried; when only the last step fails, the new journal is already under its final name
    // although the result is false.
    return durable::WriteSmallFile(unfinished, format(journal)) &&
           durable::MoveReplacing(unfinished, journalPath(journal.directory)) &&
           durable::MakeMovesDurable(VersionRecordDirectory());
}

bool RemoveJournal(const CString& directory)
{
    RemoveUnfinishedJournal(directory);
    const CString path = journalPath(directory);
    return durable::RemoveFile(path) || durable::KindOf(path) == durable::PathKind::Missing;
}

void RemoveUnfinishedJournal(const CString& directory)
{
    const CString unfinished = unfinishedJournalPath(directory);
    if (durable::KindOf(unfinished) == durable::PathKind::File)
        durable::RemoveFile(unfinished);
}

bool SetJournalAside(const CString& directory)
{
    RemoveUnfinishedJournal(directory);
    return durable::MoveReplacing(journalPath(directory), rejectedJournalPath(directory)) &&
           durable::MakeMovesDurable(VersionRecordDirectory());
}

bool IsJournalText(const CString& text)
{
    // A line break (0x0A) inside a field would split it into two lines. The cast matters where
    // char is signed: 0xC3 would otherwise be -61 and be refused as a control character. Empty
    // text passes.
    for (int i = 0; i < text.GetLength(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20)
            return false;
    return true;
}
