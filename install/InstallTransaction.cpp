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
// free. The directory must be one its recovery would work in.
bool planFiles(const std::vector<StagedFile>& files, Journal& journal)
{
    if (!IsPlainDirectoryPath(journal.directory) || !IsJournalText(journal.directory))
        return false;
    journal.files.reserve(files.size());
    for (const StagedFile& staged : files) {
        const CString target = PathInDirectory(journal.directory, staged.name);
        if (!IsInstallableName(staged.name.str()) || BackupPath(target).GetLength() > kLongestPath)
            return false;
        const PathKind kind = KindOf(target);
        if ((kind != PathKind::Missing && kind != PathKind::File) || KindOf(NewCopyPath(target)) != PathKind::Missing ||
            KindOf(BackupPath(target)) != PathKind::Missing)
            return false;
        JournalFile file{staged.name, staged.digest, std::nullopt};
        if (kind == PathKind::File) {
            file.old = durable::IdentityOf(target);
            if (!file.old)
                return false;
        }
        journal.files.push_back(file);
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

// An old file is moved aside only while it is still the one the journal
// records, so that its backup is known again.
bool switchFiles(const Journal& journal)
{
    for (const JournalFile& file : journal.files) {
        const CString target = PathInDirectory(journal.directory, file.name);
        if (file.old && (durable::IdentityOf(target) != file.old || !durable::MoveReplacing(target, BackupPath(target))))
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
    if (RollBack(journal) == RollBackResult::Done)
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
        if (earlier.state != JournalState::Cleanup || !Settle(earlier))
            return false;
        journal.leftovers = earlier.leftovers;
        return true;
    case JournalFound::Unusable:
        break;
    }
    return false;
}

}  // namespace

bool InstallStagedFiles(const CString& stagingDirectory, const std::vector<StagedFile>& files,
                        const CString& installDirectory, const CString& version)
{
    Journal journal;
    journal.directory = installDirectory;
    journal.version = version;
    if (!takeOverLeftovers(journal) || !planFiles(files, journal))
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
