/*
 * Reads the install directory's journal and, by its state, rolls the installation back, completes
 * it or only clears its leftovers. In the committed and cleanup states the files are checked
 * against the journal before anything is changed, and a mismatch sets the journal aside. The
 * outcome is kept in lastRecovery for StartRecovery to report.
 */
#include "InstallRecovery.h"

#include "InstallJournal.h"
#include "InstallManifest.h"
#include "InstallSteps.h"
#include "VersionRecord.h"

namespace {

Recovery lastRecovery = Recovery::NothingToDo;

Recovery setAside(const CString& directory)
{
    return SetJournalAside(directory) ? Recovery::SetAside : Recovery::Unfinished;
}

Recovery rollBack(Journal& journal)
{
    switch (RollBack(journal)) {
    case RollBackResult::Done:
        // The new manifest goes before Settle, so that a cut here still leaves the next start a
        // journal to repeat the undoing from.
        RemoveNewManifest(journal.directory);
        return Settle(journal) ? Recovery::Undone : Recovery::Unfinished;
    case RollBackResult::Failed:
        return Recovery::Unfinished;
    case RollBackResult::NotOurs:
        break;
    }
    return setAside(journal.directory);
}

Recovery recover(const CString& installDirectory)
{
    Journal journal;
    switch (ReadJournal(installDirectory, journal)) {
    case JournalFound::None:
        // With no journal under the final name, a ".journal.new" comes from a write that did not
        // reach its rename, so there is nothing in it to follow.
        RemoveUnfinishedJournal(installDirectory);
        return Recovery::NothingToDo;
    case JournalFound::Unusable:
        return setAside(installDirectory);
    case JournalFound::Read:
        break;
    }
    switch (journal.state) {
    case JournalState::Preparing:
    case JournalState::Switching:
        return rollBack(journal);
    case JournalState::Committed:
        if (!BackupsAreOurs(journal))
            return setAside(installDirectory);
        // The cut may have come while the record was written.
        RestoreRecordAuthor();
        // Recorded before the manifest is committed: when this fails the installation can still be
        // undone, while a failure after it leaves the finishing to the next start.
        if (!RecordVersion(journal.version))
            return rollBack(journal);
        if (!CommitNewManifest(installDirectory))
            return Recovery::Unfinished;
        LeaveBackupsToSettle(journal);
        return Settle(journal) ? Recovery::Finished : Recovery::Unfinished;
    case JournalState::Cleanup:
        if (!LeftoversAreOurs(journal))
            return setAside(installDirectory);
        return Settle(journal) ? Recovery::Finished : Recovery::Unfinished;
    }
    return Recovery::Unfinished;
}

}  // namespace

Recovery RecoverInterruptedInstallation(const CString& installDirectory)
{
    lastRecovery = recover(installDirectory);
    return lastRecovery;
}

Recovery StartRecovery() { return lastRecovery; }
