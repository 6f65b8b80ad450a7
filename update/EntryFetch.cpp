#include "EntryFetch.h"

#include "CFile.h"
#include "FileCheck.h"
#include "FileForms.h"
#include "HttpTransfer.h"

#include <algorithm>
#include <string>

namespace {

Fetched fetched(const FileCheck& check, bool arrived) { return {arrived, check.Verdict(), check.Digest()}; }

// The check of a transfer, its bytes counted on the way for the progress bar.
class Watched : public BodyCheck {
public:
    Watched(BodyCheck& check, ProgressOverBytes* progress) : check_(check), progress_(progress) {}
    bool Take(const char* bytes, DWORD count) override
    {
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

CString textOf(std::string_view view) { return CString(view.data(), static_cast<int>(view.size())); }

}  // namespace

void ProgressOverBytes::Received(uint64_t bytes)
{
    received_ += bytes;
    const int position = total_ == 0 ? 100 : 70 + static_cast<int>(30 * std::min(received_, total_) / total_);
    if (position != position_)
        display_.SetProgressPosition(position);
    position_ = position;
}

Fetched FetchWhole(UpdateRun& run, const CString& url, const CString& localPath, const ExpectedFile& expected,
                   ProgressOverBytes* progress)
{
    FileCheck check(expected);
    Watched watched(check, progress);
    TransferReport transfer;
    const bool arrived = DownloadUrlToFile(url, localPath, kNoSizeLimit, watched, &transfer) == 0;
    run.log.Request(url, transfer);
    return fetched(check, arrived);
}

Fetched FetchKeepingCuts(UpdateRun& run, KeptDownloads& kept, const CString& url, const CString& localPath,
                         const ExpectedFile& expected, ProgressOverBytes* progress)
{
    const std::string hash = Sha256Text(*expected.sha256);
    const KeepingStarts starts = [&](const std::string& validator) { return kept.Starting(hash, url, validator); };
    const KeptBody body = kept.Of(hash, url, *expected.size);
    FileCheck check(expected);
    Watched watched(check, progress);
    TransferReport transfer;
    Fetched outcome =
        fetched(check, DownloadUrlKeepingCuts(url, localPath, kept.BodyPath(hash), body, starts, watched, &transfer) == 0);
    run.log.Request(url, transfer);
    if (outcome.refusal != Refusal::None && transfer.continuedFrom > 0) {
        run.log.Line({"decision: ", url, " went on from ", transfer.continuedFrom,
                      " kept bytes and failed its check; it is fetched whole"});
        kept.Forget(hash);
        FileCheck whole(expected);
        Watched watchedWhole(whole, progress);
        outcome = fetched(whole, DownloadUrlKeepingCuts(url, localPath, kept.BodyPath(hash), KeptBody(), starts,
                                                        watchedWhole, &transfer) == 0);
        run.log.Request(url, transfer);
    }
    if (outcome.arrived || outcome.refusal != Refusal::None)
        kept.Forget(hash);
    return outcome;
}

std::optional<Fetched> FetchSmallerForm(UpdateRun& run, const ReleaseList& list, const ListEntry& entry,
                                        const CString& name, const FileDigest& wanted,
                                        const std::optional<FileDigest>& installed, const CString& installedPath,
                                        const CString& localPath)
{
    const OfferedForm* patch = installed ? list.PatchFrom(entry, installed->sha256) : nullptr;
    const OfferedForm* form = patch != nullptr ? patch : list.CompressedForm(entry);
    if (form == nullptr)
        return std::nullopt;
    const char* const what = patch != nullptr ? "the patch from the installed file" : "the compressed file";
    // One form at a time, in the run's own directory, gone once used.
    const CString formPath = run.workDirectory + "form";
    const Fetched arrived =
        FetchWhole(run, textOf(form->url), formPath, ExpectedFile{form->form.size, form->form.sha256});
    if (!arrived.arrived) {
        const char* const why = arrived.refusal != Refusal::None ? " is not the one the list names" : " did not arrive";
        run.log.Line({"decision: ", what, " for ", name, why, "; the file itself is fetched"});
        return std::nullopt;
    }
    const FormResult result = patch != nullptr ? ApplyPatch(formPath, installedPath, wanted, localPath)
                                               : DecompressFile(formPath, wanted, localPath);
    CFile::Remove(formPath);
    if (result != FormResult::Ok) {
        run.log.Line({"decision: ", what, " for ", name, " did not make the file (", FormResultName(result),
                      "); the file itself is fetched"});
        return std::nullopt;
    }
    run.log.Line({"decision: ", name, " made from ", what, ", ", form->form.size, " bytes for ", wanted.size});
    return Fetched{true, Refusal::None, wanted};
}
