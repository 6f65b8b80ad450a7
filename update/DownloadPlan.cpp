#include "DownloadPlan.h"

#include "DurableFiles.h"
#include "InstallPaths.h"
#include "InstallableName.h"

#include <string_view>
#include <unordered_set>

InstalledFiles::InstalledFiles(CString directory) : directory_(std::move(directory)) {}

std::optional<FileDigest> InstalledFiles::Digest(const CString& name)
{
    const auto [at, isNew] = digests_.try_emplace(name.str());
    if (isNew)
        at->second = DigestOfFile(PathInDirectory(directory_, name));
    return at->second;
}

std::optional<FileDigest> PlannedEntry::Wanted() const
{
    if (!expected.size || !expected.sha256)
        return std::nullopt;
    return FileDigest{*expected.size, *expected.sha256};
}

namespace {

// The installed file as far as an entry naming `wanted` needs it: hashed
// only when it is a plain file that may be the entry's (its size is the
// entry's) or the base of a patch the list offers for it.
std::optional<FileDigest> installedDigest(InstalledFiles& installed, const ReleaseList& list, const ListEntry& entry,
                                          const CString& name, const FileDigest& wanted)
{
    const std::optional<durable::FileIdentity> identity =
        durable::IdentityOf(PathInDirectory(installed.Directory(), name));
    if (!identity || (identity->size != wanted.size && !list.OffersPatch(entry)))
        return std::nullopt;
    return installed.Digest(name);
}

// `installed`: the installed file's digest, when it may serve as a base.
const OfferedForm* chosenForm(const ReleaseList& list, const ListEntry& entry,
                              const std::optional<FileDigest>& installed)
{
    const OfferedForm* patch = installed ? list.PatchFrom(entry, installed->sha256) : nullptr;
    return patch != nullptr ? patch : list.CompressedForm(entry);
}

}  // namespace

DownloadPlan PlanDownload(const ReleaseList& list, const std::vector<ExpectedFile>& expected,
                          InstalledFiles& installed)
{
    DownloadPlan plan;
    plan.entries.reserve(list.entries.size());
    // The names an entry before fetches: looked up once each, as a release
    // may have 100,000 files. A view stays valid: each is the text of a
    // name the plan holds, and CString shares its text with its copies.
    std::unordered_set<std::string_view> fetched;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const ListEntry& entry = list.entries[i];
        if (entry.url.size() > kLongestListValue) {
            plan.refusal = PlanRefusal{entry.number, PlanRefusal::Why::UrlTooLong, CString()};
            return plan;
        }
        PlannedEntry planned;
        planned.number = entry.number;
        planned.url = entry.url;
        planned.name = LocalFileName(planned.Url());
        if (!IsInstallableName(planned.name.str())) {
            plan.refusal = PlanRefusal{entry.number, PlanRefusal::Why::NotInstallable, planned.name};
            return plan;
        }
        planned.expected = expected[i];
        // An entry without both size and hash is never in place: it is
        // fetched, as lists of old name every file.
        const std::optional<FileDigest> wanted = planned.Wanted();
        const std::string_view name(planned.name.GetString(), static_cast<size_t>(planned.name.GetLength()));
        const std::optional<FileDigest> installedFile =
            wanted && fetched.count(name) == 0 ? installedDigest(installed, list, entry, planned.name, *wanted)
                                               : std::nullopt;
        planned.inPlace = installedFile && installedFile == wanted;
        if (!planned.inPlace) {
            planned.form = wanted ? chosenForm(list, entry, installedFile) : nullptr;
            fetched.insert(name);
        }
        plan.entries.push_back(std::move(planned));
    }
    return plan;
}
