#include "BundleFetch.h"

#include "CFile.h"
#include "FileForms.h"
#include "FileView.h"
#include "InstallPaths.h"

#include <algorithm>

namespace {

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

// Each part's bytes written while the bundle is read: the file itself
// straight to its staged name, a form to a file of the run's own, turned
// into the entry's file once the part is whole and matched its size and
// hash. A part that does not is removed, whatever of it was written.
class PartStaging {
public:
    PartStaging(UpdateRun& run, const ListedBundle& bundle, const std::vector<EntryState>& entries,
                const std::vector<CString>& localPaths, std::vector<std::optional<Fetched>>& staged)
        : run_(run), bundle_(bundle), entries_(entries), localPaths_(localPaths), staged_(staged),
          formPath_(run.workDirectory + "part")
    {
    }
    ~PartStaging() { CFile::Remove(formPath_); }

    // A piece of a part this install uses; false once it cannot be written.
    bool Write(const BundleParts::Piece& piece)
    {
        if (!open_) {
            if (!file_.Open(writtenPath(piece.part), CFile::modeCreate | CFile::modeWrite))
                return false;
            open_ = true;
        }
        return file_.Write(piece.bytes, static_cast<UINT>(piece.count)) != FALSE;
    }

    // The part, all of it written, into its entry's file.
    void Finish(size_t index, bool matched)
    {
        const BundlePart& part = bundle_.parts[index];
        const EntryState& entry = entries_[part.entry];
        const bool written = open_ && file_.Close() != FALSE;
        open_ = false;
        const char* const what = formWord(part.form);
        if (!written || !matched) {
            run_.log.Line({"decision: ", what, " for ", entry.name, " in the bundle ",
                           written ? "is not the one the list names" : "could not be written",
                           "; the file is fetched by itself"});
            CFile::Remove(writtenPath(index));
            return;
        }
        const CString& localPath = localPaths_[part.entry];
        FormResult result = FormResult::Ok;
        if (part.form == PartForm::Compressed)
            result = DecompressFile(formPath_, *entry.wanted, localPath);
        else if (part.form == PartForm::Patch)
            result = ApplyPatch(formPath_, PathInDirectory(run_.installDirectory, entry.name), *entry.wanted, localPath);
        CFile::Remove(formPath_);
        if (result != FormResult::Ok) {
            run_.log.Line({"decision: ", what, " for ", entry.name, " in the bundle did not make the file (",
                           FormResultName(result), "); the file is fetched by itself"});
            return;
        }
        staged_[part.entry] = Fetched{true, Refusal::None, *entry.wanted};
    }

private:
    const CString& writtenPath(size_t index) const
    {
        const BundlePart& part = bundle_.parts[index];
        return part.form == PartForm::File ? localPaths_[part.entry] : formPath_;
    }

    UpdateRun& run_;
    const ListedBundle& bundle_;
    const std::vector<EntryState>& entries_;
    const std::vector<CString>& localPaths_;
    std::vector<std::optional<Fetched>>& staged_;
    const CString formPath_;
    CFile file_;
    bool open_ = false;
};

// The bundle at `path`, read a mebibyte at a time, its parts told apart
// and each one this install uses staged. False when it cannot be read.
bool stageParts(const CString& path, const ListedBundle& bundle, const std::vector<bool>& usable,
                PartStaging& staging)
{
    FileView view;
    if (!view.Open(path) || view.Length() != bundle.digest.size)
        return false;
    BundleParts parts(bundle);
    std::vector<BundleParts::Piece> pieces;
    std::vector<bool> failed(bundle.parts.size(), false);
    constexpr uint64_t kWindow = 1 << 20;
    uint64_t offset = 0;
    do {
        const size_t length = static_cast<size_t>(std::min(kWindow, bundle.digest.size - offset));
        const char* bytes = length > 0 ? view.Bytes(offset, length) : "";
        if (bytes == nullptr)
            return false;
        parts.Take(bytes, length, pieces);
        offset += length;
        for (const BundleParts::Piece& piece : pieces) {
            if (!usable[piece.part])
                continue;
            if (!failed[piece.part])
                failed[piece.part] = !staging.Write(piece);
            if (piece.last)
                staging.Finish(piece.part, !failed[piece.part] && parts.Matched(piece.part));
        }
    } while (offset < bundle.digest.size);
    return true;
}

}  // namespace

std::vector<bool> UsableParts(const ReleaseList& list, const ListedBundle& bundle, const std::vector<EntryState>& entries)
{
    std::vector<bool> usable;
    for (const BundlePart& part : bundle.parts) {
        const EntryState& entry = entries[part.entry];
        const bool needed = entry.wanted && entry.sole && !entry.InPlace();
        const bool patchesInstalled =
            entry.installed && list.PatchFrom(list.entries[part.entry], entry.installed->sha256) != nullptr;
        usable.push_back(needed && (part.form == PartForm::Patch ? entry.installed && entry.installed->sha256 == *part.base
                                                                 : !patchesInstalled));
    }
    return usable;
}

const ListedBundle* ChooseBundle(const ReleaseList& list, const CString& installedVersion,
                                 const std::vector<EntryState>& entries)
{
    const bool noneInPlace = std::none_of(entries.begin(), entries.end(), [](const EntryState& e) { return e.InPlace(); });
    const ListedBundle* chosen = nullptr;
    for (const ListedBundle& bundle : list.bundles)
        if (bundle.fromVersion ? textOf(*bundle.fromVersion) == installedVersion : noneInPlace && chosen == nullptr)
            chosen = &bundle;
    if (chosen == nullptr)
        return nullptr;
    const std::vector<bool> usable = UsableParts(list, *chosen, entries);
    uint64_t usedBytes = 0;
    size_t usedParts = 0;
    for (size_t i = 0; i < usable.size(); ++i)
        if (usable[i]) {
            usedBytes += chosen->parts[i].digest.size;
            ++usedParts;
        }
    return usedParts >= 2 && usedBytes * 2 >= chosen->digest.size ? chosen : nullptr;
}

std::vector<std::optional<Fetched>> FetchBundle(UpdateRun& run, const ReleaseList& list, const ListedBundle& bundle,
                                                const std::vector<EntryState>& entries,
                                                const std::vector<CString>& localPaths, KeptDownloads* kept)
{
    std::vector<std::optional<Fetched>> staged(entries.size());
    const std::vector<bool> usable = UsableParts(list, bundle, entries);
    const std::string which = bundle.fromVersion ? "from the version \"" + *bundle.fromVersion + "\""
                                                 : std::string("for a client with none of the files");
    run.log.Line({"decision: the bundle ", which.c_str(), " brings ",
                  static_cast<uint64_t>(std::count(usable.begin(), usable.end(), true)), " files in ", bundle.digest.size,
                  " bytes"});
    for (size_t i = 0; i < bundle.parts.size(); ++i) {
        const EntryState& entry = entries[bundle.parts[i].entry];
        if (!usable[i] && entry.wanted && !entry.InPlace())
            run.log.Line({"decision: ", formWord(bundle.parts[i].form), " for ", entry.name, " in the bundle is not ",
                          !entry.sole                               ? "for a name listed once"
                          : bundle.parts[i].form == PartForm::Patch ? "for the installed file"
                                                                    : "the smallest form for the installed file",
                          "; the file is fetched by itself"});
    }
    run.display->SetProgressPosition(70);
    ProgressOverBytes progress(*run.display, bundle.digest.size);
    const CString url = textOf(bundle.url);
    const CString path = run.workDirectory + "bundle";
    const ExpectedFile expected{bundle.digest.size, bundle.digest.sha256};
    const Fetched arrived = kept != nullptr && bundle.digest.size >= kKeptFromBytes
                                ? FetchKeepingCuts(run, *kept, url, path, expected, &progress)
                                : FetchWhole(run, url, path, expected, &progress);
    if (!arrived.arrived) {
        run.log.Line({"decision: the bundle ", arrived.refusal != Refusal::None ? "is not the one the list names"
                                                                                 : "did not arrive",
                      "; its files are fetched one by one"});
        return staged;
    }
    PartStaging staging(run, bundle, entries, localPaths, staged);
    if (!stageParts(path, bundle, usable, staging))
        run.log.Line({"decision: the bundle could not be read where it was stored; its files are fetched one by one"});
    CFile::Remove(path);
    return staged;
}
