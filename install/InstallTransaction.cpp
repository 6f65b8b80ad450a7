#include "InstallTransaction.h"

#include <unordered_map>
#include <unordered_set>

#include "DurableFiles.h"
#include "InstallJournal.h"
#include "InstallManifest.h"
#include "InstallPaths.h"
#include "InstallSteps.h"
#include "InstallableName.h"

namespace {

using durable::KindOf;
using durable::PathKind;

// The longest a name set aside is: the backup's and a number of up to 4
// digits.
constexpr int kSetAsideExtra = 1 + 4;

// Moves what stands at the installation's own name `path` to the first
// free "<path>.<n>": a new copy or a backup that an earlier installation
// left with no journal of this directory to tell whose it is (one cut off
// by a build that kept its journal elsewhere, or set aside as not ours).
// It is kept, not removed, since nothing says what it holds, and it no
// longer takes the name this installation needs.
bool moveAside(const CString& path, std::vector<CString>& setAside)
{
    for (int n = 1; n < 10000; ++n) {
        CString aside;
        aside.Format("%s.%d", path.GetString(), n);
        if (KindOf(aside) != PathKind::Missing)
            continue;
        if (!durable::MoveReplacing(path, aside))
            return false;
        setAside.push_back(aside);
        return true;
    }
    return false;
}

bool isLeftover(const Journal& journal, const CString& path)
{
    for (const JournalLeftover& leftover : journal.leftovers)
        if (leftover.path == path)
            return true;
    return false;
}

// A target that is there must be a plain file, and the names beside it
// free, or freed; the file there now is recorded as the old one. A backup
// the journal still has to remove (a program file still loaded) keeps its
// name until it is gone.
bool planFile(const Journal& journal, JournalFile& file, std::vector<CString>& setAside)
{
    const CString target = PathInDirectory(journal.directory, file.name);
    if (!IsInstallableName(file.name.str()) || BackupPath(target).GetLength() + kSetAsideExtra > kLongestPath)
        return false;
    for (const CString& own : {NewCopyPath(target), BackupPath(target)})
        if (KindOf(own) != PathKind::Missing && (isLeftover(journal, own) || !moveAside(own, setAside)))
            return false;
    const PathKind kind = KindOf(target);
    if (kind != PathKind::Missing && kind != PathKind::File)
        return false;
    if (kind == PathKind::File) {
        file.old = durable::IdentityOf(target);
        if (!file.old)
            return false;
    }
    return true;
}

// The files of the manifest that a complete release no longer names and
// that still hold the bytes this updater installed: those it removes. A
// file changed since, or one of a name the release still has, stays.
std::vector<ManifestFile> filesToRemove(const InstallRequest& request, const CString& directory,
                                        const std::vector<ManifestFile>& manifest)
{
    std::vector<ManifestFile> removed;
    if (!request.complete)
        return removed;
    std::unordered_set<std::string> listed;
    for (const std::vector<CString>* names : {&request.listed, &request.kept})
        for (const CString& name : *names)
            listed.insert(FoldedName(name.str()));
    // A read-only file is among them, for the plan to refuse: the release
    // is not installed without its removals.
    for (const ManifestFile& file : manifest) {
        const CString path = PathInDirectory(directory, file.name);
        const PathKind kind = KindOf(path);
        if (listed.count(FoldedName(file.name.str())) == 0 &&
            (kind == PathKind::File || kind == PathKind::ReadOnlyFile) && DigestOfFile(path) == file.digest)
            removed.push_back(file);
    }
    return removed;
}

// What each file's installation will touch, looked at before anything is,
// and the manifest the installation leaves: the earlier one's files, less
// those removed, with each installed file as it is now. The directory must
// be one its recovery would work in.
bool planFiles(const InstallRequest& request, const std::vector<ManifestFile>& manifest, Journal& journal,
               std::vector<ManifestFile>& newManifest, std::vector<CString>& setAside)
{
    if (!IsPlainDirectoryPath(journal.directory) || !IsJournalText(journal.directory))
        return false;
    const std::vector<ManifestFile> removed = filesToRemove(request, journal.directory, manifest);
    journal.files.reserve(request.staged.size() + removed.size());
    std::unordered_set<std::string> gone;
    for (const ManifestFile& file : removed)
        gone.insert(FoldedName(file.name.str()));
    // The earlier manifest's files by name, where the new one keeps them;
    // with none, as at the first update, nothing is looked up.
    std::unordered_map<std::string, size_t> kept;
    newManifest.reserve(manifest.size() + request.staged.size());
    for (const ManifestFile& file : manifest)
        if (gone.count(FoldedName(file.name.str())) == 0 && kept.emplace(FoldedName(file.name.str()), newManifest.size()).second)
            newManifest.push_back(file);
    for (const StagedFile& staged : request.staged) {
        JournalFile file{staged.name, staged.digest, std::nullopt, false};
        if (!planFile(journal, file, setAside))
            return false;
        journal.files.push_back(file);
        const auto earlier = kept.empty() ? kept.end() : kept.find(FoldedName(staged.name.str()));
        if (earlier == kept.end())
            newManifest.push_back({staged.name, staged.digest});
        else
            newManifest[earlier->second] = {staged.name, staged.digest};
    }
    for (const ManifestFile& file : removed) {
        JournalFile gone{file.name, {}, std::nullopt, true};
        if (!planFile(journal, gone, setAside) || !gone.old)
            return false;
        journal.files.push_back(gone);
    }
    return true;
}

bool placeNewCopies(const CString& stagingDirectory, const Journal& journal)
{
    for (const JournalFile& file : journal.files)
        if (!file.removed && !durable::PlaceCopy(PathInDirectory(stagingDirectory, file.name),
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
        if (!file.removed && !durable::MoveReplacing(NewCopyPath(target), target))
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
    if (RollBack(journal) == RollBackResult::Done) {
        RemoveNewManifest(journal.directory);
        Settle(journal);
    }
    return false;
}

// What an earlier installation left: nothing, or backups still to remove.
bool takeOverLeftovers(Journal& journal)
{
    Journal earlier;
    switch (ReadJournal(journal.directory, earlier)) {
    case JournalFound::None:
        RemoveUnfinishedJournal(journal.directory);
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

bool InstallStagedFiles(const CString& stagingDirectory, const InstallRequest& request,
                        const CString& installDirectory, const CString& version, std::vector<CString>& setAside)
{
    Journal journal;
    journal.directory = installDirectory;
    journal.version = version;
    // A manifest that cannot be read names no file as this updater's: the
    // release installs, and removes nothing.
    const std::vector<ManifestFile> manifest = ReadManifest(installDirectory).value_or(std::vector<ManifestFile>());
    std::vector<ManifestFile> newManifest;
    if (!takeOverLeftovers(journal) || !planFiles(request, manifest, journal, newManifest, setAside))
        return false;
    if (!enter(journal, JournalState::Preparing) || !WriteNewManifest(journal.directory, newManifest))
        return undo(journal);
    if (!placeNewCopies(stagingDirectory, journal) || !enter(journal, JournalState::Switching))
        return undo(journal);
    if (!switchFiles(journal) || !enter(journal, JournalState::Committed) || !RecordVersion(version))
        return undo(journal);
    // The files and the record are the new release's; a manifest that
    // cannot take its place yet is left to the next start, with the journal.
    if (!CommitNewManifest(journal.directory))
        return true;
    LeaveBackupsToSettle(journal);
    Settle(journal);
    return true;
}
