/*
 * Brings one planned entry into the staging directory, or a bundle to the path its caller names.
 * Stage tries the entry's form first, then the file itself: through keepingCuts when a cut body
 * may be kept, else through whole. Both run the transfer through a Watched around a FileCheck, log
 * the request and hand back a Fetched, in which a refused body and a failed transfer stay
 * distinct.
 */
#include "EntryFetch.h"

#include "EntryStage.h"
#include "FileCheck.h"
#include "HttpTransfer.h"
#include "InstallPaths.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

Fetched fetched(const FileCheck& check, bool arrived) { return {arrived, check.Verdict(), check.Digest()}; }

// The check of a transfer, its bytes counted on the way for the progress bar.
class Watched : public BodyCheck {
public:
    Watched(BodyCheck& check, ProgressOverBytes* progress) : check_(check), progress_(progress) {}
    bool Take(const char* bytes, DWORD count) override
    {
        // Counted before the check sees the piece; progress_ is null for a transfer that does not
        // move the bar.
        if (progress_ != nullptr)
            progress_->Received(count);
        return check_.Take(bytes, count);
    }
    void Stored(const CString& path, unsigned long long total) override { check_.Stored(path, total); }
    bool Passed(bool complete) override { return check_.Passed(complete); }

private:
    BodyCheck& check_;
    ProgressOverBytes* progress_;
};

// The length is passed along because a string_view need not end in a null.
CString textOf(std::string_view view) { return CString(view.data(), static_cast<int>(view.size())); }

}  // namespace

void ProgressOverBytes::Received(uint64_t bytes)
{
    received_ += bytes;
    // With a total of 3000, 99 bytes still give 70, 100 give 71 and 1500 give 85. A total of 0
    // goes straight to 100 instead of dividing by it, and the min holds the bar at 100 when a body
    // is fetched a second time and received_ runs past the total.
    const int position = total_ == 0 ? 100 : 70 + static_cast<int>(30 * std::min(received_, total_) / total_);
    if (position != position_)
        display_.SetProgressPosition(position);
    position_ = position;
}

EntryFetch::EntryFetch(RunLog& log, KeptDownloads* kept, FetchDirectories directories)
    : log_(log), kept_(kept), directories_(std::move(directories))
{
}

bool EntryFetch::KeepsCuts(const PlannedEntry& entry) const
{
    const std::optional<FileDigest> wanted = entry.Wanted();
    // Both are needed: the hash names the kept body, and the size tells whether it is still
    // incomplete.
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

Fetched EntryFetch::Body(const CString& url, const CString& localPath, const FileDigest& expected,
                         ProgressOverBytes& progress)
{
    const ExpectedFile file{expected.size, expected.sha256};
    return kept_ != nullptr && expected.size >= kKeptFromBytes ? keepingCuts(url, localPath, file, &progress)
                                                               : whole(url, localPath, file, &progress);
}

Fetched EntryFetch::whole(const CString& url, const CString& localPath, const ExpectedFile& expected,
                          ProgressOverBytes* progress)
{
    FileCheck check(expected);
    Watched watched(check, progress);
    TransferReport transfer;
    // The transfer gets no limit of its own: the check stops a body that outgrows its named size.
    const bool arrived = DownloadUrlToFile(url, localPath, kNoSizeLimit, watched, &transfer) == 0;
    log_.Request(url, transfer);
    return fetched(check, arrived);
}

Fetched EntryFetch::keepingCuts(const CString& url, const CString& localPath, const ExpectedFile& expected,
                                ProgressOverBytes* progress)
{
    // kept_ and both fields of `expected` are dereferenced unchecked, so callers make sure of them
    // first, as Stage does with KeepsCuts.
    KeptDownloads& kept = *kept_;
    const std::string hash = Sha256Text(*expected.sha256);
    // Holds hash and url by reference, so it must not be called after this method returns.
    const KeepingStarts starts = [&](const std::string& validator) { return kept.Starting(hash, url, validator); };
    const KeptBody body = kept.Of(hash, url, *expected.size);
    FileCheck check(expected);
    Watched watched(check, progress);
    TransferReport transfer;
    Fetched outcome =
        fetched(check, DownloadUrlKeepingCuts(url, localPath, kept.BodyPath(hash), body, starts, watched, &transfer) == 0);
    log_.Request(url, transfer);
    // The kept bytes may be what spoiled the body, so they are dropped and the file is fetched
    // once more from its first byte, with a new check because the old one has already counted and
    // hashed the refused body. A refusal with continuedFrom at 0, or on this second try, is final.
    if (outcome.refusal != Refusal::None && transfer.continuedFrom > 0) {
        log_.Line({"decision: ", url, " went on from ", transfer.continuedFrom,
                   " kept bytes and failed its check; it is fetched whole"});
        kept.Forget(hash);
        FileCheck whole(expected);
        Watched watchedWhole(whole, progress);
        outcome = fetched(whole, DownloadUrlKeepingCuts(url, localPath, kept.BodyPath(hash), KeptBody(), starts,
                                                        watchedWhole, &transfer) == 0);
        log_.Request(url, transfer);
    }
    // Only a transfer that was cut without a refusal leaves its bytes for a later run.
    if (outcome.arrived || outcome.refusal != Refusal::None)
        kept.Forget(hash);
    return outcome;
}

std::optional<Fetched> EntryFetch::fromForm(const PlannedEntry& entry, const CString& localPath)
{
    const OfferedForm& form = *entry.form;
    // Read unchecked: an entry planned with a form must also name its size and hash.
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
