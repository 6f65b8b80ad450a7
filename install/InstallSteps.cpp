#include "InstallSteps.h"

#include "DurableFiles.h"
#include "InstallPaths.h"
#include "VersionRecord.h"

namespace {

using durable::KindOf;
using durable::PathKind;

bool isFile(const CString& path) { return KindOf(path) == PathKind::File; }

// One file back as it was. A new copy still beside its target was never
// switched in; without one, a file that had no old one was.
bool rollBackFile(const CString& directory, const JournalFile& file, JournalState state)
{
    const CString target = PathInDirectory(directory, file.name);
    const CString newCopy = NewCopyPath(target);
    bool restored = true;
    if (isFile(newCopy))
        restored = durable::RemoveFile(newCopy);
    else if (state != JournalState::Preparing && !file.hadOld && isFile(target))
        restored = durable::RemoveFile(target);
    const CString backup = BackupPath(target);
    if (state != JournalState::Preparing && file.hadOld && isFile(backup))
        restored = durable::MoveReplacing(backup, target) && restored;
    return restored;
}

}  // namespace

bool RollBack(Journal& journal)
{
    // Undone from "switching" on: a process that ends while a committed
    // installation is being undone must not see it finished next time.
    if (journal.state == JournalState::Committed) {
        journal.state = JournalState::Switching;
        WriteJournal(journal);
    }
    bool restored = true;
    for (const JournalFile& file : journal.files)
        restored = rollBackFile(journal.directory, file, journal.state) && restored;
    return durable::MakeMovesDurable(journal.directory) && restored;
}

bool RecordVersion(const CString& version)
{
    // A record that already holds the version, but cannot be written now,
    // agrees with the installation all the same.
    WriteInstalledVersion(version);
    durable::FlushFile(VersionRecordPath());
    return ReadInstalledVersion() == version;
}

void LeaveBackupsToSettle(Journal& journal)
{
    for (const JournalFile& file : journal.files)
        if (file.hadOld)
            journal.leftovers.push_back(BackupPath(PathInDirectory(journal.directory, file.name)));
}

void Settle(Journal& journal)
{
    std::vector<CString> remaining;
    for (const CString& leftover : journal.leftovers)
        if (isFile(leftover) && !durable::RemoveFile(leftover))
            remaining.push_back(leftover);
    journal.state = JournalState::Cleanup;
    journal.files.clear();
    journal.leftovers = remaining;
    if (remaining.empty())
        RemoveJournal();
    else
        WriteJournal(journal);
}
