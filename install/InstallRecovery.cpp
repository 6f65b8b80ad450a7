#include "InstallRecovery.h"

#include "InstallJournal.h"
#include "InstallManifest.h"
#include "InstallSteps.h"

namespace {

Recovery lastRecovery = Recovery::NothingToDo;

Recovery setAside() { return SetJournalAside() ? Recovery::SetAside : Recovery::Unfinished; }

Recovery rollBack(Journal& journal)
{
    switch (RollBack(journal)) {
    case RollBackResult::Done:
        RemoveNewManifest();
        return Settle(journal) ? Recovery::Undone : Recovery::Unfinished;
    case RollBackResult::Failed:
        return Recovery::Unfinished;
    case RollBackResult::NotOurs:
        break;
    }
    return setAside();
}

Recovery recover(const CString& installDirectory)
{
    Journal journal;
    switch (ReadJournal(journal)) {
    case JournalFound::None:
        RemoveUnfinishedJournal();
        return Recovery::NothingToDo;
    case JournalFound::Unusable:
        return setAside();
    case JournalFound::Read:
        break;
    }
    if (journal.directory != installDirectory)
        return setAside();
    switch (journal.state) {
    case JournalState::Preparing:
    case JournalState::Switching:
        return rollBack(journal);
    case JournalState::Committed:
        if (!BackupsAreOurs(journal))
            return setAside();
        if (!RecordVersion(journal.version))
            return rollBack(journal);
        if (!CommitNewManifest())
            return Recovery::Unfinished;
        LeaveBackupsToSettle(journal);
        return Settle(journal) ? Recovery::Finished : Recovery::Unfinished;
    case JournalState::Cleanup:
        if (!LeftoversAreOurs(journal))
            return setAside();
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
