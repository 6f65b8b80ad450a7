#include "EntryFetch.h"

#include "EntryStage.h"
#include "FileCheck.h"
#include "HttpTransfer.h"
#include "InstallPaths.h"

#include <string>
#include <utility>

namespace {

Fetched fetched(const FileCheck& check, bool arrived) { return {arrived, check.Verdict(), check.Digest()}; }

CString textOf(std::string_view view) { return CString(view.data(), static_cast<int>(view.size())); }

}  // namespace

EntryFetch::EntryFetch(RunLog& log, KeptDownloads* kept, FetchDirectories directories)
    : log_(log), kept_(kept), directories_(std::move(directories))
{
}

bool EntryFetch::KeepsCuts(const PlannedEntry& entry) const
{
    const std::optional<FileDigest> wanted = entry.Wanted();
    return kept_ != nullptr && wanted && wanted->size >= kKeptFromBytes;
}

Fetched EntryFetch::Stage(const PlannedEntry& entry)
{
    CString localPath;
    localPath.Format("%s%s", directories_.staging.GetString(), entry.name.GetString());
    if (entry.form != nullptr)
        if (const std::optional<Fetched> made = fromForm(entry, localPath))
            return *made;
    return KeepsCuts(entry) ? keepingCuts(entry.Url(), localPath, entry.expected)
                            : whole(entry.Url(), localPath, entry.expected);
}

Fetched EntryFetch::whole(const CString& url, const CString& localPath, const ExpectedFile& expected)
{
    FileCheck check(expected);
    TransferReport transfer;
    const bool arrived = DownloadUrlToFile(url, localPath, kNoSizeLimit, check, &transfer) == 0;
    log_.Request(url, transfer);
    return fetched(check, arrived);
}

Fetched EntryFetch::keepingCuts(const CString& url, const CString& localPath, const ExpectedFile& expected)
{
    KeptDownloads& kept = *kept_;
    const std::string hash = Sha256Text(*expected.sha256);
    const KeepingStarts starts = [&](const std::string& validator) { return kept.Starting(hash, url, validator); };
    const KeptBody body = kept.Of(hash, url, *expected.size);
    FileCheck check(expected);
    TransferReport transfer;
    Fetched outcome =
        fetched(check, DownloadUrlKeepingCuts(url, localPath, kept.BodyPath(hash), body, starts, check, &transfer) == 0);
    log_.Request(url, transfer);
    if (outcome.refusal != Refusal::None && transfer.continuedFrom > 0) {
        log_.Line({"decision: ", url, " went on from ", transfer.continuedFrom,
                   " kept bytes and failed its check; it is fetched whole"});
        kept.Forget(hash);
        FileCheck whole(expected);
        outcome = fetched(whole, DownloadUrlKeepingCuts(url, localPath, kept.BodyPath(hash), KeptBody(), starts, whole,
                                                        &transfer) == 0);
        log_.Request(url, transfer);
    }
    if (outcome.arrived || outcome.refusal != Refusal::None)
        kept.Forget(hash);
    return outcome;
}

std::optional<Fetched> EntryFetch::fromForm(const PlannedEntry& entry, const CString& localPath)
{
    const OfferedForm& form = *entry.form;
    const FileDigest wanted = *entry.Wanted();
    const bool patch = form.base.has_value();
    const char* const what = patch ? "the patch from the installed file" : "the compressed file";
    // One form at a time, in the run's own directory, gone once used.
    const CString formPath = directories_.work + "form";
    const Fetched arrived = whole(textOf(form.url), formPath, ExpectedFile{form.form.size, form.form.sha256});
    if (!arrived.arrived) {
        const char* const why = arrived.refusal != Refusal::None ? " is not the one the list names" : " did not arrive";
        log_.Line({"decision: ", what, " for ", entry.name, why, "; the file itself is fetched"});
        return std::nullopt;
    }
    const FormResult result =
        StageForm(form, formPath, PathInDirectory(directories_.install, entry.name), wanted, localPath);
    if (result != FormResult::Ok) {
        log_.Line({"decision: ", what, " for ", entry.name, " did not make the file (", FormResultName(result),
                   "); the file itself is fetched"});
        return std::nullopt;
    }
    log_.Line({"decision: ", entry.name, " made from ", what, ", ", form.form.size, " bytes for ", wanted.size});
    return Fetched{true, Refusal::None, wanted};
}
