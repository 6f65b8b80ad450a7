#include "InstallSteps.h"

#include "DurableFiles.h"
#include "InstallPaths.h"
#include "VersionRecord.h"

namespace {

using durable::KindOf;
using durable::PathKind;

bool isFile(const CString& path) { return KindOf(path) == PathKind::File; }

bool holdsNewFile(const CString& path, const JournalFile& file) { return DigestOfFile(path) == file.newFile; }

bool isBackupOf(const CString& path, const JournalFile& file) { return file.old && durable::IdentityOf(path) == file.old; }

// A copy still being made may have fewer bytes than it will; once the
// journal says "switching", every copy is whole.
bool isOwnNewCopy(const CString& path, const JournalFile& file, JournalState state)
{
    if (state != JournalState::Preparing)
        return holdsNewFile(path, file);
    const std::optional<durable::FileIdentity> identity = durable::IdentityOf(path);
    return identity && identity->size <= file.newFile.size;
}

// What putting one file back takes, looked at before anything is touched.
// A new copy still beside its target was never switched in; without one, a
// file that had no old one was.
struct FileRollBack {
    bool removeNewCopy = false;
    bool removeTarget = false;
    bool restoreBackup = false;
    bool ours = true;
};

FileRollBack planFileRollBack(const CString& directory, const JournalFile& file, JournalState state)
{
    const CString target = PathInDirectory(directory, file.name);
    const CString newCopy = NewCopyPath(target);
    const CString backup = BackupPath(target);
    FileRollBack plan;
    if (file.removed) {
        // Nothing was put in its place, so nothing may stand there now.
        if (state != JournalState::Preparing && isFile(backup)) {
            plan.restoreBackup = true;
            plan.ours = isBackupOf(backup, file) && KindOf(target) == PathKind::Missing;
        }
        return plan;
    }
    if (isFile(newCopy)) {
        plan.removeNewCopy = true;
        plan.ours = isOwnNewCopy(newCopy, file, state);
    } else if (state != JournalState::Preparing && !file.old && isFile(target)) {
        plan.removeTarget = true;
        plan.ours = holdsNewFile(target, file);
    }
    if (state != JournalState::Preparing && file.old && isFile(backup)) {
        plan.restoreBackup = true;
        const PathKind kind = KindOf(target);
        plan.ours = plan.ours && isBackupOf(backup, file) &&
                    (kind == PathKind::Missing || (kind == PathKind::File && holdsNewFile(target, file)));
    }
    return plan;
}

bool rollBackFile(const CString& directory, const JournalFile& file, const FileRollBack& plan)
{
    const CString target = PathInDirectory(directory, file.name);
    bool restored = true;
    if (plan.removeNewCopy)
        restored = durable::RemoveFile(NewCopyPath(target));
    if (plan.removeTarget)
        restored = durable::RemoveFile(target);
    if (plan.restoreBackup)
        restored = durable::MoveReplacing(BackupPath(target), target) && restored;
    return restored;
}

}  // namespace

RollBackResult RollBack(Journal& journal)
{
    std::vector<FileRollBack> plans;
    plans.reserve(journal.files.size());
    for (const JournalFile& file : journal.files) {
        plans.push_back(planFileRollBack(journal.directory, file, journal.state));
        if (!plans.back().ours)
            return RollBackResult::NotOurs;
    }
    // Undone from "switching" on: a process that ends while a committed
    // installation is being undone must not see it finished next time, so
    // nothing is put back before the journal says so.
    if (journal.state == JournalState::Committed) {
        journal.state = JournalState::Switching;
        if (!WriteJournal(journal)) {
            journal.state = JournalState::Committed;
            return RollBackResult::Failed;
        }
    }
    bool restored = true;
    for (size_t i = 0; i < journal.files.size(); ++i)
        restored = rollBackFile(journal.directory, journal.files[i], plans[i]) && restored;
    return durable::MakeMovesDurable(journal.directory) && restored ? RollBackResult::Done : RollBackResult::Failed;
}

bool RecordVersion(const CString& version)
{
    // A record that already holds the version, but cannot be written now,
    // agrees with the installation all the same.
    WriteInstalledVersion(version);
    durable::FlushFile(VersionRecordPath());
    return ReadInstalledVersion() == version;
}

bool BackupsAreOurs(const Journal& journal)
{
    for (const JournalFile& file : journal.files) {
        const CString backup = BackupPath(PathInDirectory(journal.directory, file.name));
        if (file.old && KindOf(backup) != PathKind::Missing && !isBackupOf(backup, file))
            return false;
    }
    return true;
}

void LeaveBackupsToSettle(Journal& journal)
{
    for (const JournalFile& file : journal.files)
        if (file.old)
            journal.leftovers.push_back({BackupPath(PathInDirectory(journal.directory, file.name)), *file.old});
}

bool LeftoversAreOurs(const Journal& journal)
{
    for (const JournalLeftover& leftover : journal.leftovers)
        if (KindOf(leftover.path) != PathKind::Missing && durable::IdentityOf(leftover.path) != leftover.identity)
            return false;
    return true;
}

bool Settle(Journal& journal)
{
    std::vector<JournalLeftover> remaining;
    bool removed = false;
    for (const JournalLeftover& leftover : journal.leftovers)
        if (durable::IdentityOf(leftover.path) == leftover.identity) {
            if (durable::RemoveFile(leftover.path))
                removed = true;
            else
                remaining.push_back(leftover);
        }
    // The removals reach the disk before the journal that names them
    // changes: a power cut could otherwise keep a backup that no journal
    // names, whose name the next installation's plan finds taken.
    if (removed && !durable::MakeMovesDurable(journal.directory))
        return false;
    Journal settled = journal;
    settled.state = JournalState::Cleanup;
    settled.files.clear();
    settled.leftovers = remaining;
    if (remaining.empty() ? !RemoveJournal(journal.directory) : !WriteJournal(settled))
        return false;
    journal = settled;
    return true;
}
