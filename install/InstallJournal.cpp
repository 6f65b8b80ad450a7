#include "InstallJournal.h"

#include <sstream>

#include "DurableFiles.h"
#include "InstallPaths.h"
#include "InstallableName.h"
#include "VersionRecord.h"

namespace {

const char kHeading[] = "TAVROUpdate installation";
const char* const kStates[] = {"preparing", "switching", "committed", "cleanup"};

CString journalPath() { return BesideVersionRecord("TAVROUpdate.journal"); }
CString unfinishedJournalPath() { return BesideVersionRecord("TAVROUpdate.journal.new"); }

std::string format(const Journal& journal)
{
    // Sized before it is written: the text names every file of the update,
    // which may be 100,000, and growing it would hold two copies at once.
    size_t size = 80 + journal.directory.str().size() + journal.version.str().size();
    for (const JournalFile& file : journal.files)
        size += 5 + file.name.str().size();
    for (const CString& leftover : journal.leftovers)
        size += 10 + leftover.str().size();
    std::string text;
    text.reserve(size);
    text.append(kHeading).append("\n");
    text.append("state ").append(kStates[static_cast<int>(journal.state)]).append("\n");
    text.append("directory ").append(journal.directory.str()).append("\n");
    text.append("version ").append(journal.version.str()).append("\n");
    for (const JournalFile& file : journal.files)
        text.append(file.hadOld ? "old " : "new ").append(file.name.str()).append("\n");
    for (const CString& leftover : journal.leftovers)
        text.append("leftover ").append(leftover.str()).append("\n");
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
        const CString value(line.substr(space + 1).c_str());
        if (key == "state" && fieldsSeen == 0) {
            if (!parseState(value.str(), journal.state))
                return false;
        } else if (key == "directory" && fieldsSeen == 1) {
            journal.directory = value;
        } else if (key == "version" && fieldsSeen == 2) {
            journal.version = value;
        } else if ((key == "old" || key == "new") && fieldsSeen >= 3 && journal.leftovers.empty()) {
            journal.files.push_back({value, key == "old"});
        } else if (key == "leftover" && fieldsSeen >= 3) {
            journal.leftovers.push_back(value);
        } else {
            return false;
        }
        ++fieldsSeen;
    }
    return ended && fieldsSeen >= 3;
}

// Recovery removes and renames what the journal names, so it must name
// nothing but the installation's own files.
bool namesOnlyOurFiles(const Journal& journal)
{
    if (!IsAbsolutePath(journal.directory) || !IsJournalText(journal.directory) || !IsJournalText(journal.version))
        return false;
    for (const JournalFile& file : journal.files)
        if (!IsInstallableName(file.name.str()))
            return false;
    for (const CString& leftover : journal.leftovers)
        if (!IsAbsolutePath(leftover) || !IsBackupPath(leftover))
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

void RemoveJournal()
{
    durable::RemoveFile(journalPath());
    RemoveUnfinishedJournal();
}

void RemoveUnfinishedJournal()
{
    const CString unfinished = unfinishedJournalPath();
    if (durable::KindOf(unfinished) == durable::PathKind::File)
        durable::RemoveFile(unfinished);
}

bool IsJournalText(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20)
            return false;
    return true;
}
