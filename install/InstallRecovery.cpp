#include "InstallRecovery.h"

#include "InstallJournal.h"
#include "InstallSteps.h"

void RecoverInterruptedInstallation()
{
    Journal journal;
    switch (ReadJournal(journal)) {
    case JournalFound::None:
        RemoveUnfinishedJournal();
        return;
    case JournalFound::Unusable:
        RemoveJournal();
        return;
    case JournalFound::Read:
        break;
    }
    switch (journal.state) {
    case JournalState::Preparing:
    case JournalState::Switching:
        if (!RollBack(journal))
            return;
        break;
    case JournalState::Committed:
        if (RecordVersion(journal.version))
            LeaveBackupsToSettle(journal);
        else if (!RollBack(journal))
            return;
        break;
    case JournalState::Cleanup:
        break;
    }
    Settle(journal);
}
