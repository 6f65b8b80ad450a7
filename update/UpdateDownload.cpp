#include "UpdateDownload.h"

#include "BundleFetch.h"
#include "DownloadPlan.h"
#include "EntryFetch.h"
#include "ExpectedFile.h"
#include "FileDigest.h"
#include "HttpTransfer.h"
#include "KeptDownloads.h"
#include "PathList.h"
#include "PrivateDirectory.h"
#include "PublicKey.h"
#include "ReleaseList.h"
#include "RolloutDecision.h"
#include "RunPaths.h"
#include "StatusTexts.h"
#include "UpdateListRules.h"
#include "VersionRecord.h"
#include "WorkDirectory.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Ends the run in the failed state, with the reason in the log.
bool fail(UpdateRun& run, std::initializer_list<LogPart> reason)
{
    run.log.End("failed", reason);
    run.display->ShowEnd(RunEnd::Failed);
    return false;
}

// Ends the run in the refused state: the release is not the publisher's,
// or a file is not the one its list names.
bool refuse(UpdateRun& run, Refusal refusal, std::initializer_list<LogPart> what)
{
    run.log.Line({"refusal: ", RefusalName(refusal)});
    run.log.End("refused", what);
    run.display->ShowEnd(RunEnd::Refused);
    return false;
}

// The list's bytes as they arrive: all the run reads of the list, and what
// its signature covers.
class ListBytes : public BodyCheck {
public:
    bool Take(const char* bytes, DWORD count) override
    {
        bytes_.append(bytes, count);
        return true;
    }
    bool Passed(bool complete) override { return complete; }
    std::string TakeBytes() { return std::move(bytes_); }

private:
    std::string bytes_;
};

void setProgress(UpdateRun& run, int position) { run.display->SetProgressPosition(position); }

// The list is announced for about a second before it is asked for.
void showListDownloadStarting(UpdateRun& run)
{
    RunDisplay& display = *run.display;
    display.SetStatus(text::kDownloadingList);
    display.ShowProgressBar();
    display.SetProgressRange(0, 99);
    display.SetProgressStep(1);
    display.SetProgressPosition(0);
    for (int step = 0; step < 10; ++step) {
        display.StepProgress();
        Sleep(100);
    }
}

// Files left by an earlier run must never be installed with this one, so
// the staging directory starts empty; it is made anew by this run, for
// this user alone, and must be this user's own before any file goes in.
// It is tested and made without being entered: the process's current
// directory stays the install directory.
bool prepareEmptyStagingDirectory(const CString& workDirectory)
{
    const CString staging = StagingDirectory(workDirectory);
    if (GetFileAttributesA(staging) != INVALID_FILE_ATTRIBUTES) {
        char list[kPathListSize];
        if (!FillPathList(list, WithoutTrailingSeparator(staging), ""))
            return false;
        SHFILEOPSTRUCTA remove = {};
        remove.wFunc = FO_DELETE;
        remove.pFrom = list;
        remove.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
        if (SHFileOperationA(&remove) != 0)
            return false;
    }
    return private_directory::Make(staging) && private_directory::IsOwn(staging);
}

// The version the record will hold: the list's "Ver", or the offered one
// when the list has none. False for a version the record would not give back
// exactly (one longer than the record's 259 bytes among them), which would
// offer the same update again on every run, or end it in a record of
// something that was never installed.
bool chooseNewVersion(UpdateRun& run, const ReleaseList& list)
{
    run.newVersion = list.values.version.value_or(run.offer.version);
    return IsRecordableVersion(run.newVersion);
}

CString entryKey(int number)
{
    CString key;
    key.Format("f%d", number);
    return key;
}

// The whole release is judged before any file of it is fetched: the list
// (with a key: signed, of the offered version, newer than the installed
// one, not expired) and every entry's size and hash (with a key: named by
// every entry; key or not: well formed where named), each entry's kept in
// `expected`. An entry missing from the list names no file, so it names no
// size or hash either.
Refusal judgeRelease(const UpdateRun& run, const std::string& listBytes, const ReleaseList& list,
                     std::vector<ExpectedFile>& expected)
{
    const ListContext context{kUpdatePublicKey, run.installedVersion, run.offer.version,
                              static_cast<int64_t>(std::time(nullptr))};
    Refusal refusal = CheckUpdateList(listBytes, list.values, context);
    expected.reserve(list.entries.size());
    for (const ListEntry& entry : list.entries) {
        if (refusal != Refusal::None)
            break;
        CheckedEntry checked = CheckEntry(entry.values, kUpdatePublicKey);
        refusal = checked.refusal;
        expected.push_back(checked.expected);
    }
    return refusal;
}

// The numbers below `number` since the last entry the list holds are
// passed over, however many: they name no file.
void logPassedOver(UpdateRun& run, int after, int number)
{
    if (number == after + 1)
        return;
    if (number == after + 2)
        run.log.Line({"decision: ", entryKey(after + 1).GetString(), " is not in the list, passed over"});
    else
        run.log.Line({"decision: ", entryKey(after + 1).GetString(), " to ", entryKey(number - 1).GetString(),
                      " are not in the list, passed over"});
}

// What the plan decided before any fetch, in the list's order: the numbers
// it passes over and the files in place. A list the plan refuses ends the
// run with nothing fetched.
bool logPlan(UpdateRun& run, const ReleaseList& list, const DownloadPlan& plan)
{
    int previous = 0;
    for (const PlannedEntry& entry : plan.entries) {
        logPassedOver(run, previous, entry.number);
        previous = entry.number;
        if (entry.inPlace)
            run.log.Line({"decision: ", entry.name, " is in place with the listed size and hash, unchanged"});
    }
    if (plan.refusal) {
        const PlanRefusal& refusal = *plan.refusal;
        logPassedOver(run, previous, refusal.number);
        if (refusal.why == PlanRefusal::Why::UrlTooLong)
            return fail(run, {"the list's ", entryKey(refusal.number).GetString(), " is longer than 259 bytes"});
        return fail(run, {"the list's ", entryKey(refusal.number).GetString(), " names the file ", refusal.name,
                          ", which cannot be staged safely"});
    }
    if (list.fileCount && previous < *list.fileCount)
        logPassedOver(run, previous, *list.fileCount + 1);
    return true;
}

// What an earlier run kept goes on only for a file the plan fetches, or a
// bundle the list offers, with the same size and hash, from the same URL.
// The hashes are written out only when something is kept at all.
void keepOnlyFetched(KeptDownloads& kept, const ReleaseList& list, const DownloadPlan& plan)
{
    std::optional<std::unordered_map<std::string, std::string_view>> urls;
    kept.KeepOnly([&](const std::string& sha256, const std::string& url) {
        if (!urls) {
            urls.emplace();
            for (const PlannedEntry& entry : plan.entries)
                if (entry.Wanted() && !entry.inPlace)
                    urls->emplace(Sha256Text(entry.Wanted()->sha256), entry.url);
            for (const ListedBundle& bundle : list.bundles)
                urls->emplace(Sha256Text(bundle.digest.sha256), bundle.url);
        }
        const auto found = urls->find(sha256);
        return found != urls->end() && found->second == url;
    });
}

// Each entry the plan fetches, one after another, into the staging
// directory: first the bundle for this install, when the list offers one
// that pays (BundleFetch.h), then each file it did not bring. The bar
// moves with the bundle's bytes and around each fetched file only; a run
// that fetches nothing shows it full once. False once the run has ended.
bool fetchPlannedFiles(UpdateRun& run, const ReleaseList& list, const DownloadPlan& plan, EntryFetch& fetch)
{
    const ListedBundle* bundle = ChooseBundle(list, run.installedVersion, plan);
    const std::vector<std::optional<Fetched>> bundled =
        bundle != nullptr ? FetchBundle(run, list, *bundle, plan, fetch)
                          : std::vector<std::optional<Fetched>>(plan.entries.size());
    std::vector<StagedFile>& stagedFiles = run.installation.staged;
    // A name fetched again replaces the earlier staged file, so its digest
    // is the last one's; each looked up once, as in the plan.
    std::unordered_map<std::string_view, size_t> staged;
    bool fetchedAny = false;
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const PlannedEntry& entry = plan.entries[i];
        if (entry.inPlace)
            continue;
        fetchedAny = true;
        setProgress(run, 70);
        if (bundled[i])
            run.log.Line({"decision: ", entry.name, " staged from the bundle"});
        const Fetched file = bundled[i] ? *bundled[i] : fetch.Stage(entry);
        if (!file.arrived && file.refusal != Refusal::None)
            return refuse(run, file.refusal, {"the file ", entry.name, " is not the one the list names"});
        if (!file.arrived)
            return fail(run, {"the file ", entry.name, " did not arrive"});
        const std::string_view key(entry.name.GetString(), static_cast<size_t>(entry.name.GetLength()));
        const auto [at, isNew] = staged.emplace(key, stagedFiles.size());
        if (isNew)
            stagedFiles.push_back({entry.name, *file.digest});
        else
            stagedFiles[at->second].digest = *file.digest;
        setProgress(run, 100);
    }
    if (!fetchedAny && !plan.entries.empty())
        setProgress(run, 100);
    return true;
}

}  // namespace

bool DownloadUpdate(UpdateRun& run)
{
    // Every path below is built on the temporary directory, and the run
    // deletes some of them.
    if (!IsUsableTempDirectory(run.tempDirectory))
        return fail(run, {"the temporary directory ", run.tempDirectory, " is not an absolute path ending with a separator"});
    run.workDirectory = OpenWorkDirectory(run.tempDirectory);
    if (run.workDirectory.IsEmpty())
        return fail(run, {"no directory of this user's own could be made in the temporary directory"});
    run.log.Line({"working directory ", run.workDirectory});
    const CString listPath = UpdateListPath(run.workDirectory);
    showListDownloadStarting(run);
    ListBytes listBytes;
    TransferReport transfer;
    const bool listArrived =
        DownloadTextToFile(run.offer.listUrl, listPath, kMaxListBytes, listBytes, &transfer) == 0;
    run.log.Request(run.offer.listUrl, transfer);
    if (!listArrived)
        return fail(run, {"the update list did not arrive"});
    run.display->SetStatus(text::kListDone);
    setProgress(run, 100);
    Sleep(100);

    // A body without the file count is not an update list (an error page,
    // a truncated file); a count of 0 or less is an update with no files.
    // A version the record cannot hold is refused before any file comes.
    const ReleaseList list = ReadReleaseList(listBytes.TakeBytes());
    if (!list.fileCount)
        return fail(run, {"the update list has no MaxF in section Version"});
    if (!chooseNewVersion(run, list))
        return fail(run, {"the list's version ", run.newVersion, " would not be recorded exactly"});
    run.log.Line({"decision: the list names ", *list.fileCount, " files (MaxF), the new version is ", run.newVersion});
    std::vector<ExpectedFile> expected;
    const Refusal refusal = judgeRelease(run, *list.bytes, list, expected);
    if (refusal != Refusal::None)
        return refuse(run, refusal, {"the update list does not hold a release this program may install"});
    if (!TakesRelease(run, list))
        return false;
    run.display->SetStatus(text::kUpdatingFiles);
    setProgress(run, 0);

    const DownloadPlan plan = [&] {
        InstalledFiles installed(run.installDirectory);
        return PlanDownload(list, expected, installed);
    }();
    if (!logPlan(run, list, plan))
        return false;
    run.installation.complete = list.complete;
    for (const PlannedEntry& entry : plan.entries)
        run.installation.listed.push_back(entry.name);

    if (!prepareEmptyStagingDirectory(run.workDirectory))
        return fail(run, {"the staging directory could not be emptied, or made as this user's own"});
    KeptDownloads kept;
    const bool keeping = kept.Open(run.workDirectory);
    if (keeping)
        keepOnlyFetched(kept, list, plan);
    else
        run.log.Line({"decision: no directory of this user's own keeps cut downloads; none is gone on with"});
    EntryFetch fetch(run.log, keeping ? &kept : nullptr,
                     {run.installDirectory, run.workDirectory, StagingDirectory(run.workDirectory)});
    return fetchPlannedFiles(run, list, plan, fetch);
}
