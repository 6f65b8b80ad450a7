#include "InstallTransaction.h"

#include "DurableFiles.h"
#include "InstallJournal.h"
#include "InstallPaths.h"
#include "InstallSteps.h"
#include "InstallableName.h"

namespace {

using durable::KindOf;
using durable::PathKind;

// What each file's installation will touch, looked at before anything is:
// a target that is there must be a plain file, and the names beside it
// free.
bool planFiles(const std::vector<CString>& names, Journal& journal)
{
    if (KindOf(journal.directory) != PathKind::Directory || !IsJournalText(journal.directory))
        return false;
    journal.files.reserve(names.size());
    for (const CString& name : names) {
        const CString target = PathInDirectory(journal.directory, name);
        if (!IsInstallableName(name.str()) || BackupPath(target).GetLength() > kLongestPath)
            return false;
        const PathKind kind = KindOf(target);
        if ((kind != PathKind::Missing && kind != PathKind::File) || KindOf(NewCopyPath(target)) != PathKind::Missing ||
            KindOf(BackupPath(target)) != PathKind::Missing)
            return false;
        journal.files.push_back({name, kind == PathKind::File});
    }
    return true;
}

bool placeNewCopies(const CString& stagingDirectory, const Journal& journal)
{
    for (const JournalFile& file : journal.files)
        if (!durable::PlaceCopy(PathInDirectory(stagingDirectory, file.name),
                                NewCopyPath(PathInDirectory(journal.directory, file.name))))
            return false;
    return durable::MakeCopiesDurable(journal.directory);
}

bool switchFiles(const Journal& journal)
{
    for (const JournalFile& file : journal.files) {
        const CString target = PathInDirectory(journal.directory, file.name);
        if (file.hadOld && !durable::MoveReplacing(target, BackupPath(target)))
            return false;
        if (!durable::MoveReplacing(NewCopyPath(target), target))
            return false;
    }
    return durable::MakeMovesDurable(journal.directory);
}

bool enter(Journal& journal, JournalState state)
{
    journal.state = state;
    return WriteJournal(journal);
}

// Undoes what the installation did so far. A journal that could not be
// undone stays for the next start.
bool undo(Journal& journal)
{
    if (RollBack(journal))
        Settle(journal);
    return false;
}

// What an earlier installation left: nothing, or backups still to remove.
bool takeOverLeftovers(Journal& journal)
{
    Journal earlier;
    switch (ReadJournal(earlier)) {
    case JournalFound::None:
        RemoveUnfinishedJournal();
        return true;
    case JournalFound::Read:
        if (earlier.state != JournalState::Cleanup)
            return false;
        Settle(earlier);
        journal.leftovers = earlier.leftovers;
        return true;
    case JournalFound::Unusable:
        break;
    }
    return false;
}

}  // namespace

bool InstallStagedFiles(const CString& stagingDirectory, const std::vector<CString>& names,
                        const CString& installDirectory, const CString& version)
{
    Journal journal;
    journal.directory = installDirectory;
    journal.version = version;
    if (!takeOverLeftovers(journal) || !planFiles(names, journal))
        return false;
    if (!enter(journal, JournalState::Preparing))
        return undo(journal);
    if (!placeNewCopies(stagingDirectory, journal) || !enter(journal, JournalState::Switching))
        return undo(journal);
    if (!switchFiles(journal) || !enter(journal, JournalState::Committed) || !RecordVersion(version))
        return undo(journal);
    LeaveBackupsToSettle(journal);
    Settle(journal);
    return true;
}
