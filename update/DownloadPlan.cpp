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

namespace {

// The installed file as far as the entry needs it: hashed only when it is
// a plain file that may be the entry's (its size is the entry's) or the
// base of a patch the list offers for it. An entry without both size and
// hash is never in place: it is fetched, as lists of old name every file.
std::optional<FileDigest> installedDigest(InstalledFiles& installed, const ReleaseList& list, const ListEntry& entry,
                                          const PlannedEntry& planned)
{
    if (!planned.wanted)
        return std::nullopt;
    const std::optional<durable::FileIdentity> identity =
        durable::IdentityOf(PathInDirectory(installed.Directory(), planned.name));
    if (!identity || (identity->size != planned.wanted->size && !list.OffersPatch(entry)))
        return std::nullopt;
    return installed.Digest(planned.name);
}

const OfferedForm* chosenForm(const ReleaseList& list, const ListEntry& entry, const PlannedEntry& planned)
{
    if (!planned.wanted)
        return nullptr;
    const OfferedForm* patch = planned.installed ? list.PatchFrom(entry, planned.installed->sha256) : nullptr;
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
        planned.url = CString(entry.url.data(), static_cast<int>(entry.url.size()));
        planned.name = LocalFileName(planned.url);
        if (!IsInstallableName(planned.name.str())) {
            plan.refusal = PlanRefusal{entry.number, PlanRefusal::Why::NotInstallable, planned.name};
            return plan;
        }
        planned.expected = expected[i];
        if (planned.expected.size && planned.expected.sha256)
            planned.wanted = FileDigest{*planned.expected.size, *planned.expected.sha256};
        const std::string_view name(planned.name.GetString(), static_cast<size_t>(planned.name.GetLength()));
        if (fetched.count(name) == 0)
            planned.installed = installedDigest(installed, list, entry, planned);
        planned.inPlace = planned.installed && planned.installed == planned.wanted;
        if (!planned.inPlace) {
            planned.form = chosenForm(list, entry, planned);
            fetched.insert(name);
        }
        plan.entries.push_back(std::move(planned));
    }
    return plan;
}
