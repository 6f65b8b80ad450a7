#include "InstallJournal.h"

#include <sstream>
#include <string_view>

#include "Decimal.h"
#include "InstallPaths.h"
#include "InstallableName.h"
#include "VersionRecord.h"

namespace {

const char kHeading[] = "TAVROUpdate installation";
const char* const kStates[] = {"preparing", "switching", "committed", "cleanup"};

CString journalPath() { return BesideVersionRecord("TAVROUpdate.journal"); }
CString unfinishedJournalPath() { return BesideVersionRecord("TAVROUpdate.journal.new"); }
CString rejectedJournalPath() { return BesideVersionRecord("TAVROUpdate.journal.rejected"); }

// The fields before a line's last, which is a name or a path and may hold
// spaces.
constexpr size_t kLongestIdentity = 4 * 20 + 3;
constexpr size_t kLongestDigest = 20 + 1 + 64;

void appendIdentity(std::string& text, const durable::FileIdentity& identity)
{
    text.append(std::to_string(identity.volume)).append(":").append(std::to_string(identity.file));
    text.append(":").append(std::to_string(identity.size)).append(":").append(std::to_string(identity.modified));
}

void appendDigest(std::string& text, const FileDigest& digest)
{
    text.append(std::to_string(digest.size)).append(" ").append(Sha256Text(digest.sha256));
}

std::string format(const Journal& journal)
{
    // Sized before it is written: the text names every file of the update,
    // which may be 100,000, and growing it would hold two copies at once.
    size_t size = 80 + journal.directory.str().size() + journal.version.str().size();
    for (const JournalFile& file : journal.files)
        size += 6 + kLongestDigest + kLongestIdentity + file.name.str().size();
    for (const JournalLeftover& leftover : journal.leftovers)
        size += 10 + kLongestIdentity + leftover.path.str().size();
    std::string text;
    text.reserve(size);
    text.append(kHeading).append("\n");
    text.append("state ").append(kStates[static_cast<int>(journal.state)]).append("\n");
    text.append("directory ").append(journal.directory.str()).append("\n");
    text.append("version ").append(journal.version.str()).append("\n");
    for (const JournalFile& file : journal.files) {
        text.append(file.old ? "old " : "new ");
        appendDigest(text, file.newFile);
        if (file.old)
            appendIdentity(text.append(" "), *file.old);
        text.append(" ").append(file.name.str()).append("\n");
    }
    for (const JournalLeftover& leftover : journal.leftovers) {
        appendIdentity(text.append("leftover "), leftover.identity);
        text.append(" ").append(leftover.path.str()).append("\n");
    }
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

// The next field of `rest`, up to a space, which is taken off with it.
std::string_view takeField(std::string_view& rest)
{
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos)
        return {};
    const std::string_view field = rest.substr(0, space);
    rest.remove_prefix(space + 1);
    return field;
}

bool takeDigest(std::string_view& rest, FileDigest& digest)
{
    const std::optional<uint64_t> size = ParseDecimal(takeField(rest));
    const std::optional<crypto::Sha256Digest> sha256 = ParseSha256(takeField(rest));
    if (!size || !sha256)
        return false;
    digest = {*size, *sha256};
    return true;
}

bool takeIdentity(std::string_view& rest, durable::FileIdentity& identity)
{
    std::string_view field = takeField(rest);
    uint64_t* const parts[] = {&identity.volume, &identity.file, &identity.size, &identity.modified};
    for (size_t i = 0; i < 4; ++i) {
        const size_t colon = i < 3 ? field.find(':') : field.size();
        if (colon == std::string_view::npos)
            return false;
        const std::optional<uint64_t> value = ParseDecimal(field.substr(0, colon));
        if (!value)
            return false;
        *parts[i] = *value;
        field.remove_prefix(i < 3 ? colon + 1 : colon);
    }
    return true;
}

bool parseFile(const std::string& key, std::string_view rest, Journal& journal)
{
    JournalFile file;
    if (!takeDigest(rest, file.newFile))
        return false;
    if (key == "old" && !takeIdentity(rest, file.old.emplace()))
        return false;
    file.name = CString(std::string(rest).c_str());
    journal.files.push_back(file);
    return true;
}

bool parseLeftover(std::string_view rest, Journal& journal)
{
    JournalLeftover leftover;
    if (!takeIdentity(rest, leftover.identity))
        return false;
    leftover.path = CString(std::string(rest).c_str());
    journal.leftovers.push_back(leftover);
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
        const std::string_view rest = std::string_view(line).substr(space + 1);
        if (key == "state" && fieldsSeen == 0) {
            if (!parseState(std::string(rest), journal.state))
                return false;
        } else if (key == "directory" && fieldsSeen == 1) {
            journal.directory = CString(std::string(rest).c_str());
        } else if (key == "version" && fieldsSeen == 2) {
            journal.version = CString(std::string(rest).c_str());
        } else if ((key == "old" || key == "new") && fieldsSeen >= 3 && journal.leftovers.empty()) {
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
    for (const JournalLeftover& leftover : journal.leftovers)
        if (!IsBackupPath(leftover.path) || DirectoryOf(leftover.path) != journal.directory)
            return false;
    return true;
}

}  // namespace

JournalFound ReadJournal(Journal& journal)
{
    std::string text;
    if (!durable::ReadSmallFile(journalPath(), text))
        return durable::KindOf(journalPath()) == durable::PathKind::Missing ? JournalFound::None
                                                                             : JournalFound::Unusable;
    journal = Journal();
    return parse(text, journal) && namesOnlyOurFiles(journal) ? JournalFound::Read : JournalFound::Unusable;
}

bool WriteJournal(const Journal& journal)
{
    const CString unfinished = unfinishedJournalPath();
    return durable::WriteSmallFile(unfinished, format(journal)) &&
           durable::MoveReplacing(unfinished, journalPath()) && durable::MakeMovesDurable(VersionRecordDirectory());
}

bool RemoveJournal()
{
    RemoveUnfinishedJournal();
    const CString path = journalPath();
    return durable::RemoveFile(path) || durable::KindOf(path) == durable::PathKind::Missing;
}

void RemoveUnfinishedJournal()
{
    const CString unfinished = unfinishedJournalPath();
    if (durable::KindOf(unfinished) == durable::PathKind::File)
        durable::RemoveFile(unfinished);
}

bool SetJournalAside()
{
    RemoveUnfinishedJournal();
    return durable::MoveReplacing(journalPath(), rejectedJournalPath()) &&
           durable::MakeMovesDurable(VersionRecordDirectory());
}

bool IsJournalText(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20)
            return false;
    return true;
}
