/*
 * Picks a bundle worth taking for this install, fetches it in one transfer and stages the files
 * its parts make. ChooseBundle weighs the bundles against the plan; FetchBundle then downloads the
 * chosen one, and stageParts cuts it into pieces that PartStaging writes and finishes part by
 * part. UsableParts decides for both which parts count. The shared result is a vector with one
 * slot per planned entry: a slot is filled only when its file is complete, and an empty one leaves
 * that file to be fetched by itself.
 */
#include "BundleFetch.h"

#include "CFile.h"
#include "EntryStage.h"
#include "FileView.h"
#include "InstallPaths.h"
#include "RunPaths.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// A string_view need not end in a null byte, so the length is passed along.
CString textOf(std::string_view view) { return CString(view.data(), static_cast<int>(view.size())); }

const char* formWord(PartForm form)
{
    switch (form) {
    case PartForm::File:
        return "the file itself";
    case PartForm::Compressed:
        return "the file compressed";
    case PartForm::Patch:
        break;
    }
    return "the patch from the installed file";
}

// Whether each planned entry is the only one to name its file.
std::vector<bool> soleNames(const DownloadPlan& plan)
{
    // Counting needs a pass of its own, because a later entry can make an earlier one a duplicate:
    // the names a, b, a give false, true, false. Entries of one name share one staged path, so a
    // bundle part for either could end up in the other's place.
    std::unordered_map<std::string, int> named;
    for (const PlannedEntry& entry : plan.entries)
        ++named[entry.name.str()];
    std::vector<bool> sole;
    for (const PlannedEntry& entry : plan.entries)
        sole.push_back(named[entry.name.str()] == 1);
    return sole;
}

// An entry without both size and hash is left out as well, as there is nothing to check its
// finished file against.
bool needed(const PlannedEntry& entry) { return entry.Wanted() && !entry.inPlace; }

// The base of the patch the plan chose for `entry`: the installed file's
// hash; nullptr when the plan takes no patch.
const crypto::Sha256Digest* plannedPatchBase(const PlannedEntry& entry)
{
    // A compressed form has no base, so it gives nullptr just as no form does.
    return entry.form != nullptr && entry.form->base ? &*entry.form->base : nullptr;
}

// Each part's bytes written while the bundle is read: the file itself
// straight to its staged name, a form to a file of the run's own, turned
// into the entry's file once the part is whole and matched its size and
// hash. A part that does not is removed, whatever of it was written.
class PartStaging {
public:
    // staged must already hold a slot for each planned entry, since Finish assigns by index. The
    // one form path serves the compressed and patch parts in turn.
    PartStaging(UpdateRun& run, const ReleaseList& list, const ListedBundle& bundle, const DownloadPlan& plan,
                std::vector<std::optional<Fetched>>& staged)
        : run_(run), list_(list), bundle_(bundle), plan_(plan), staged_(staged),
          formPath_(run.workDirectory + "part"), staging_(StagingDirectory(run.workDirectory))
    {
    }
    ~PartStaging() { CFile::Remove(formPath_); }

    // A piece of a part this install uses; once one cannot be written, the
    // part's later pieces are passed over and it is not staged.
    void Write(const BundleParts::Piece& piece)
    {
        if (!open_) {
            open_ = true;
            // open_ is set even when this fails, so the next piece does not try again and produce
            // a file that lacks its beginning.
            unwritten_ = !file_.Open(writtenPath(piece.part), CFile::modeCreate | CFile::modeWrite);
        }
        // The short circuit keeps a failure in force until Finish: no later piece is written after
        // a gap.
        unwritten_ = unwritten_ || !file_.Write(piece.bytes, static_cast<UINT>(piece.count));
    }

    // The part, all of it written, into its entry's file.
    void Finish(size_t index, bool matched)
    {
        const BundlePart& part = bundle_.parts[index];
        const PlannedEntry& entry = plan_.entries[part.entry];
        // Close counts as part of the writing, because an error may show only then. It is reached
        // here only when each write succeeded; the branch below closes after a failed one.
        const bool written = open_ && !unwritten_ && file_.Close() != FALSE;
        if (open_ && unwritten_)
            file_.Close();
        // Cleared before any return, as the same object takes the next part.
        open_ = false;
        unwritten_ = false;
        const char* const what = formWord(part.form);
        if (!written || !matched) {
            run_.log.Line({"decision: ", what, " for ", entry.name, " in the bundle ",
                           written ? "is not the one the list names" : "could not be written",
                           "; the file is fetched by itself"});
            // For a part that is the file itself this is the staged name, so wrong bytes must not
            // stay there.
            CFile::Remove(writtenPath(index));
            return;
        }
        // A part that is the file itself was written under its staged name and needs no further
        // step.
        if (part.form != PartForm::File) {
            const ListEntry& listed = list_.entries[part.entry];
            const OfferedForm& form =
                part.form == PartForm::Compressed ? *list_.CompressedForm(listed) : *list_.PatchFrom(listed, *part.base);
            // The match so far covers the form as it was sent; the wanted digest given here is
            // that of the file to be made from it.
            const FormResult result = StageForm(form, formPath_, PathInDirectory(run_.installDirectory, entry.name),
                                                *entry.Wanted(), stagedPath(part.entry));
            CFile::Remove(formPath_);
            if (result != FormResult::Ok) {
                run_.log.Line({"decision: ", what, " for ", entry.name, " in the bundle did not make the file (",
                               FormResultName(result), "); the file is fetched by itself"});
                return;
            }
        }
        // The only place a slot is filled, so each early return above leaves the entry to be
        // fetched by itself.
        staged_[part.entry] = Fetched{true, Refusal::None, *entry.Wanted()};
    }

private:
    CString stagedPath(size_t entry) const
    {
        CString path;
        path.Format("%s%s", staging_.GetString(), plan_.entries[entry].name.GetString());
        return path;
    }
    CString writtenPath(size_t index) const
    {
        const BundlePart& part = bundle_.parts[index];
        return part.form == PartForm::File ? stagedPath(part.entry) : formPath_;
    }

    UpdateRun& run_;
    const ReleaseList& list_;
    const ListedBundle& bundle_;
    const DownloadPlan& plan_;
    std::vector<std::optional<Fetched>>& staged_;
    const CString formPath_;
    const CString staging_;
    CFile file_;
    bool open_ = false;       // a part's bytes have begun
    bool unwritten_ = false;  // and some could not be written
};

// The bundle at `path`, read a mebibyte at a time, its parts told apart
// and each one this install uses staged. False when it cannot be read.
bool stageParts(const CString& path, const ListedBundle& bundle, const std::vector<bool>& usable,
                PartStaging& staging)
{
    FileView view;
    // The loop below takes its offsets from the listed size, so the stored file must have exactly
    // that length.
    if (!view.Open(path) || view.Length() != bundle.digest.size)
        return false;
    BundleParts parts(bundle);
    std::vector<BundleParts::Piece> pieces;
    constexpr uint64_t kWindow = 1 << 20;
    uint64_t offset = 0;
    do {
        // A bundle of 2,500,000 bytes is read as 1,048,576, 1,048,576 and 402,848.
        const size_t length = static_cast<size_t>(std::min(kWindow, bundle.digest.size - offset));
        // An empty bundle still goes through the loop once; the empty string keeps its pointer
        // from being taken for a failed read.
        const char* bytes = length > 0 ? view.Bytes(offset, length) : "";
        // Parts finished before this point stay staged; only the rest are fetched singly.
        if (bytes == nullptr)
            return false;
        parts.Take(bytes, length, pieces);
        offset += length;
        for (const BundleParts::Piece& piece : pieces) {
            if (!usable[piece.part])
                continue;
            staging.Write(piece);
            // Finish comes after Write, so that the last piece is in the file before it is closed
            // and judged.
            if (piece.last)
                staging.Finish(piece.part, parts.Matched(piece.part));
        }
    } while (offset < bundle.digest.size);
    return true;
}

}  // namespace

std::vector<bool> UsableParts(const ListedBundle& bundle, const DownloadPlan& plan)
{
    const std::vector<bool> sole = soleNames(plan);
    std::vector<bool> usable;
    for (const BundlePart& part : bundle.parts) {
        const PlannedEntry& entry = plan.entries[part.entry];
        const crypto::Sha256Digest* const base = plannedPatchBase(entry);
        // A part holding the whole file also fits when the plan chose the compressed form, as
        // neither has a base. Where a patch is planned, only the patch from that same base fits.
        const bool fits = part.form == PartForm::Patch ? base != nullptr && *base == *part.base : base == nullptr;
        usable.push_back(needed(entry) && sole[part.entry] && fits);
    }
    return usable;
}

const ListedBundle* ChooseBundle(const ReleaseList& list, const CString& installedVersion, const DownloadPlan& plan)
{
    // A refused plan stops short of the list, and UsableParts indexes the plan's entries by the
    // list's positions.
    if (plan.refusal || plan.entries.size() != list.entries.size())
        return nullptr;
    const bool noneInPlace =
        std::none_of(plan.entries.begin(), plan.entries.end(), [](const PlannedEntry& e) { return e.inPlace; });
    const ListedBundle* chosen = nullptr;
    // The conditional binds last: a bundle with a version is judged by that version alone, one
    // without needs noneInPlace and no earlier choice. A version match thus replaces a general
    // bundle chosen before it, and a general one never replaces a version match.
    for (const ListedBundle& bundle : list.bundles)
        if (bundle.fromVersion ? textOf(*bundle.fromVersion) == installedVersion : noneInPlace && chosen == nullptr)
            chosen = &bundle;
    if (chosen == nullptr)
        return nullptr;
    const std::vector<bool> usable = UsableParts(*chosen, plan);
    uint64_t usedBytes = 0;
    size_t usedParts = 0;
    for (size_t i = 0; i < usable.size(); ++i)
        if (usable[i]) {
            usedBytes += chosen->parts[i].digest.size;
            ++usedParts;
        }
    // With 1,000 bytes in the bundle, 500 used bytes are enough and 499 are not. Multiplying
    // avoids the rounding that halving an odd size would bring.
    return usedParts >= 2 && usedBytes * 2 >= chosen->digest.size ? chosen : nullptr;
}

std::vector<std::optional<Fetched>> FetchBundle(UpdateRun& run, const ReleaseList& list, const ListedBundle& bundle,
                                                const DownloadPlan& plan, EntryFetch& fetch)
{
    std::vector<std::optional<Fetched>> staged(plan.entries.size());
    const std::vector<bool> usable = UsableParts(bundle, plan);
    const std::vector<bool> sole = soleNames(plan);
    const std::string which = bundle.fromVersion ? "from the version \"" + *bundle.fromVersion + "\""
                                                 : std::string("for a client with none of the files");
    run.log.Line({"decision: the bundle ", which.c_str(), " brings ",
                  static_cast<uint64_t>(std::count(usable.begin(), usable.end(), true)), " files in ",
                  bundle.digest.size, " bytes"});
    // Entries in place, or without size and hash, are passed over silently. A repeated name is
    // reported first, whatever else rules the part out.
    for (size_t i = 0; i < bundle.parts.size(); ++i) {
        const size_t entry = bundle.parts[i].entry;
        if (!usable[i] && needed(plan.entries[entry]))
            run.log.Line({"decision: ", formWord(bundle.parts[i].form), " for ", plan.entries[entry].name,
                          " in the bundle is not ",
                          !sole[entry]                              ? "for a name listed once"
                          : bundle.parts[i].form == PartForm::Patch ? "for the installed file"
                                                                    : "the smallest form for the installed file",
                          "; the file is fetched by itself"});
    }
    run.display->SetProgressPosition(70);
    ProgressOverBytes progress(*run.display, bundle.digest.size);
    const CString path = run.workDirectory + "bundle";
    const Fetched arrived = fetch.Body(textOf(bundle.url), path, bundle.digest, progress);
    if (!arrived.arrived) {
        run.log.Line({"decision: the bundle ",
                      arrived.refusal != Refusal::None ? "is not the one the list names" : "did not arrive",
                      "; its files are fetched one by one"});
        // Each slot is still empty here, which sends all files to the single fetches.
        return staged;
    }
    PartStaging staging(run, list, bundle, plan, staged);
    if (!stageParts(path, bundle, usable, staging))
        run.log.Line({"decision: the bundle could not be read where it was stored; its files are fetched one by one"});
    // The view was local to stageParts and is gone by now, so the bundle is no longer in use when
    // it is removed.
    CFile::Remove(path);
    return staged;
}
