#include "ReleaseTree.h"

#include "BundleMaking.h"
#include "FormMaking.h"
#include "PlacedFile.h"
#include "PlacedList.h"
#include "ReleaseList.h"
#include "ReleaseTexts.h"
#include "Rollout.h"
#include "TreeVersions.h"
#include "VersionReply.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <unordered_map>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace release_server {

namespace {

// What to put where: a file of the release, or a text; and whether the
// tree lacks it still.
struct Placement {
    fs::path target;
    fs::path source;  // empty for a text
    std::string text;
    bool isList = false;
    bool needed = true;
};

// The tree's file for a server path, which begins with '/'.
fs::path InTree(const fs::path& root, const std::string& serverPath)
{
    return root / serverPath.substr(1);
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameFiles(const fs::path& a, const fs::path& b)
{
    std::error_code errorOfA;
    std::error_code errorOfB;
    if (fs::file_size(a, errorOfA) != fs::file_size(b, errorOfB) || errorOfA || errorOfB)
        return false;
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    std::vector<char> leftChunk(1 << 16);
    std::vector<char> rightChunk(leftChunk.size());
    while (left && right) {
        left.read(leftChunk.data(), static_cast<std::streamsize>(leftChunk.size()));
        right.read(rightChunk.data(), static_cast<std::streamsize>(rightChunk.size()));
        if (left.gcount() != right.gcount() ||
            !std::equal(leftChunk.begin(), leftChunk.begin() + left.gcount(), rightChunk.begin()))
            return false;
    }
    return !left.bad() && !right.bad();
}

// Whether the target already holds what the placement would put there.
bool AlreadyThere(const Placement& placement)
{
    if (!fs::is_regular_file(placement.target))
        return false;
    return placement.source.empty() ? ReadWhole(placement.target) == placement.text
                                    : SameFiles(placement.source, placement.target);
}

// Whether the tree's list is this one signed at another time: the same
// files and version, another expiry and signature.
bool IsSameListSignedAgain(const Placement& placement)
{
    return placement.isList && fs::is_regular_file(placement.target) &&
           update_list::WithoutValidityLines(ReadWhole(placement.target)) ==
               update_list::WithoutValidityLines(placement.text);
}

// Where the tree keeps a version's files. A version written before files
// were stored by content keeps the directory of its own it was written
// with, and one written when they lay under their whole SHA-256 keeps
// those: written again, as from cron, its list is signed anew and names
// the same URLs, so its clients and caches see nothing change.
enum class Layout { ByContent, ByWholeHash, ByVersion };

// The release's list with each file where `layout` stores it.
update_list::UpdateList ListIn(update_list::UpdateList list, const Release& release, Layout layout)
{
    for (size_t i = 0; i < list.files.size(); ++i) {
        const std::string& sha256 = *list.files[i].sha256;
        const std::string& name = release.fileNames[i];
        if (layout == Layout::ByContent)
            list.files[i].url = release.baseUrl + ContentFilePath(sha256, name);
        else if (layout == Layout::ByWholeHash)
            list.files[i].url = release.baseUrl + "/update/files/" + sha256 + "/" + name;
    }
    return list;
}

std::string TextWithoutExpiry(update_list::UpdateList list)
{
    list.expires = std::nullopt;
    return update_list::ListText(list);
}

// The layout of the version's list in the tree: by version when the tree
// holds this very list so written, by the whole hash when its first file
// lies there, by content otherwise.
Layout LayoutInTree(const fs::path& listPath, const update_list::UpdateList& byVersion, const Release& release)
{
    if (!fs::is_regular_file(listPath))
        return Layout::ByContent;
    const std::string published = ReadWhole(listPath);
    if (update_list::WithoutValidityLines(published) == TextWithoutExpiry(byVersion))
        return Layout::ByVersion;
    const update_list::UpdateList byWholeHash = ListIn(byVersion, release, Layout::ByWholeHash);
    if (!byWholeHash.files.empty() && published.find("\r\nf1=" + byWholeHash.files[0].url + "\r\n") != std::string::npos)
        return Layout::ByWholeHash;
    return Layout::ByContent;
}

// The address the tree's list was published for, when it is `list` but
// for the address its files are at; empty otherwise.
std::string PublishedBaseUrl(const std::string& listText, const update_list::UpdateList& list, const Release& release)
{
    const std::string key = "\r\nf1=";
    const size_t start = listText.find(key);
    if (start == std::string::npos || list.files.empty())
        return "";
    const size_t valueStart = start + key.size();
    const std::string url = listText.substr(valueStart, listText.find("\r\n", valueStart) - valueStart);
    const std::string path = list.files.front().url.substr(release.baseUrl.size());
    if (url.size() <= path.size() || url.compare(url.size() - path.size(), path.size(), path) != 0)
        return "";
    const std::string baseUrl = url.substr(0, url.size() - path.size());
    update_list::UpdateList moved = list;
    for (update_list::ListedFile& file : moved.files)
        file.url = baseUrl + file.url.substr(release.baseUrl.size());
    return update_list::WithoutValidityLines(listText) == TextWithoutExpiry(moved) ? baseUrl : "";
}

// When the tree holds this release published for another address, in
// either layout, why it cannot move and how to move it; empty otherwise.
std::string MovingAdvice(const Placement& changedList, const Release& release, const update_list::UpdateList& byVersion)
{
    const std::string published = ReadWhole(changedList.target);
    std::string baseUrl;
    for (const Layout layout : {Layout::ByContent, Layout::ByWholeHash, Layout::ByVersion})
        if (baseUrl.empty())
            baseUrl = PublishedBaseUrl(published, ListIn(byVersion, release, layout), release);
    if (baseUrl.empty() || baseUrl == release.baseUrl)
        return "";
    return "version " + release.version + " is published in the tree already, for " + baseUrl +
           ": the host is part of each list, which names every file's URL, so a published version cannot move to " +
           release.baseUrl + ". To serve the tree from another machine at the same address, copy it there as it "
           "is (update/ before index.asp); to move clients to " + release.baseUrl +
           ", publish the next version with --base-url " + release.baseUrl;
}

// Marks what the tree holds already. A version a client may be fetching is
// never changed under it: a tree that holds it must hold the same, as after
// a run that was cut short, or after the same run again. Only its list may
// be signed anew, which gives it a new expiry. A file stored by its content
// that holds other bytes is damage, which no publishing repairs in place.
void CheckWhatIsThere(std::vector<Placement>& placements, const Release& release,
                      const update_list::UpdateList& byVersion, Layout layout, const std::string& root)
{
    std::vector<const Placement*> changed;
    std::string damaged;
    for (Placement& placement : placements) {
        placement.needed = !AlreadyThere(placement);
        if (!placement.needed || !fs::exists(fs::symlink_status(placement.target)) || IsSameListSignedAgain(placement))
            continue;
        if (!placement.isList && layout != Layout::ByVersion)
            damaged += "\n  " + placement.target.string();
        else
            changed.push_back(&placement);
    }
    if (!damaged.empty())
        throw std::runtime_error("these files of " + root + " do not hold the bytes that their SHA-256 names, so "
                                 "every client that fetches them refuses them; remove them and publish again:" +
                                 damaged);
    if (changed.empty())
        return;
    if (changed.size() == 1 && changed.front()->isList) {
        const std::string advice = MovingAdvice(*changed.front(), release, byVersion);
        if (!advice.empty())
            throw std::runtime_error(advice);
    }
    std::string names;
    for (const Placement* placement : changed)
        names += "\n  " + placement->target.string();
    throw std::runtime_error("version " + release.version + " is published in " + root +
                             " already, with other contents; publish the changed release as a new version:" + names);
}

void Place(const Placement& placement)
{
    if (!placement.needed)
        return;
    if (placement.isList)
        PlaceList(placement.target, placement.text);
    else if (placement.source.empty())
        PlaceText(placement.target, placement.text);
    else
        PlaceCopy(placement.source, placement.target);
}

// `root` and each directory from it down to `directory`, which lies below
// it, made where missing; each of them, and each parent of one, goes into
// `touched`, to be flushed once its entries are written.
void MakeDirectoriesDown(const fs::path& root, const fs::path& directory, std::set<fs::path>& touched)
{
    MakeDirectory(root);
    touched.insert(root);
    fs::path at = root;
    for (const fs::path& part : directory.lexically_relative(root)) {
        at /= part;
        MakeDirectory(at);
        touched.insert(at);
    }
}

// Flushes `directories` deepest first, so that each name is on disk before
// the entry of the directory that holds it.
void SyncDeepestFirst(const std::set<fs::path>& directories)
{
    std::vector<fs::path> order(directories.begin(), directories.end());
    std::sort(order.begin(), order.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const fs::path& directory : order)
        SyncDirectory(directory);
}

// The tree's list of this release when it is this very release, its forms
// taken over: the list a publishing run again offers, with nothing made.
std::optional<update_list::UpdateList> SameReleaseAgain(const fs::path& listPath, const update_list::UpdateList& list)
{
    if (!fs::is_regular_file(fs::symlink_status(listPath)))
        return std::nullopt;
    const std::optional<std::string> text = ReadRegularFile(listPath.string());
    if (!text)
        return std::nullopt;
    const ::ReleaseList published = ReadReleaseList(*text);
    if (published.entries.size() != list.files.size())
        return std::nullopt;
    update_list::UpdateList again = list;
    // Its share is changed only by signing its list anew (--refresh): the
    // publishing command run again keeps it.
    const RolloutShare share = ReadRolloutShare(published.rollout);
    if (share.refusal != Refusal::None)
        return std::nullopt;
    again.rollout = share.percent ? std::optional<unsigned>(*share.percent) : std::nullopt;
    again.bundles = OfferedBundlesOf(published);
    for (size_t i = 0; i < again.files.size(); ++i) {
        const ListEntry& entry = published.entries[i];
        if (entry.number != static_cast<int>(i + 1))
            return std::nullopt;
        for (uint32_t f = entry.firstForm; f < entry.firstForm + entry.formCount; ++f) {
            const OfferedForm& form = published.forms[f];
            again.files[i].forms.push_back({std::string(form.url), form.form.size, update_list::HexOf(form.form.sha256),
                                            form.base ? update_list::HexOf(*form.base) : ""});
        }
    }
    return TextWithoutExpiry(again) == update_list::WithoutValidityLines(*text) ? std::optional(again) : std::nullopt;
}

void Warn(const std::string& warning)
{
    std::fprintf(stderr, "tavro-release-server: warning: %s\n", warning.c_str());
}

// One file of the release and where its forms go.
struct FormsOfFile {
    const fs::path& root;
    const Release& release;
    const std::string& name;
    const std::string& bytes;
    FileDigest digest;
    std::string sha256;  // digest's, in hex
};

// The form of `file` at `target`, the tree's when it holds one, which must
// turn into the file, else `make`'s when it is worth offering; nullopt
// when there is none to offer.
std::optional<update_list::ListedForm> FormAt(const FormsOfFile& file, const std::string& formName,
                                             const std::string* base, const std::string& baseSha256,
                                             const std::function<std::optional<std::string>()>& make)
{
    const std::string serverPath = ContentFilePath(file.sha256, formName);
    const std::string url = file.release.baseUrl + serverPath;
    if (url.size() > kLongestListValue)
        return std::nullopt;  // a URL no client reads whole, and no list offers
    const fs::path target = InTree(file.root, serverPath);
    std::optional<std::string> form;
    if (fs::exists(fs::symlink_status(target))) {
        form = ReadRegularFile(target.string());
        if (!form || DecodedForm(*form, base, file.digest) != FormResult::Ok)
            throw std::runtime_error(target.string() + " does not turn into the file its name says, so every "
                                     "client that fetches it fetches the file again; remove it and publish again");
    } else {
        form = make();
        if (!form)
            return std::nullopt;
        PlaceText(target, *form);
    }
    const update_list::ListedFile described = update_list::DescribedFile(url, *form);
    return update_list::ListedForm{url, *described.size, *described.sha256, baseSha256};
}

// An earlier version patches are made from, with its files by name.
struct EarlierFiles {
    const TreeVersion* version;
    std::unordered_map<std::string, NamedEntry> byName;
};

// The forms of the release's file `index`: those `listed` offers already,
// then, for a version new to the tree, the file compressed, and a patch
// from each of `earlier` that holds a file of its name with other bytes
// and is not offered yet; each written into the tree beside the file,
// unless the tree holds it. A version published before keeps what it
// offers and gains patches only: whether compressing it pays was decided
// then, from the same bytes.
std::vector<update_list::ListedForm> MakeForms(const fs::path& root, const Release& release, size_t index,
                                               const update_list::ListedFile& listed,
                                               const std::vector<EarlierFiles>& earlier, bool publishedBefore)
{
    const std::string& name = release.fileNames[index];
    const fs::path source = fs::path(release.directory) / name;
    const std::optional<std::string> bytes = ReadRegularFile(source.string());
    const FileDigest digest = bytes ? DigestOfBytes(*bytes) : FileDigest{};
    if (!bytes || digest.size != *listed.size || update_list::HexOf(digest.sha256) != *listed.sha256)
        throw std::runtime_error(source.string() + " changed while it was published: publish it again");
    const FormsOfFile file{root, release, name, *bytes, digest, *listed.sha256};

    std::vector<update_list::ListedForm> forms = listed.forms;
    if (!publishedBefore)
        if (auto form = FormAt(file, CompressedFormName(name), nullptr, "", [&]() -> std::optional<std::string> {
                std::string made = CompressedForm(*bytes);
                return CompressedWorthOffering(made.size(), bytes->size()) ? std::optional(std::move(made))
                                                                            : std::nullopt;
            }))
            forms.push_back(std::move(*form));

    std::set<std::string> bases;
    for (const update_list::ListedForm& form : forms)
        bases.insert(form.base);
    for (const EarlierFiles& version : earlier) {
        const auto found = version.byName.find(name);
        if (found == version.byName.end() || found->second.file.digest == digest)
            continue;
        const std::optional<NamedFile> named = found->second.file;
        const std::string_view url = found->second.url;
        const std::string baseSha256 = update_list::HexOf(named->digest.sha256);
        if (!bases.insert(baseSha256).second)
            continue;
        const std::string basePath = StoredFileOf(root.string(), url);
        const std::optional<std::string> base = basePath.empty() ? std::nullopt : ReadRegularFile(basePath);
        if (!base || DigestOfBytes(*base) != named->digest) {
            Warn("no patch from " + name + " of version " + version.version->version + ": " +
                 (basePath.empty() ? std::string(url) : basePath) + " is not the file its list names");
            continue;
        }
        if (auto form = FormAt(file, PatchFormName(name, baseSha256), &*base, baseSha256,
                               [&]() -> std::optional<std::string> {
                                   std::string made = PatchForm(*base, *bytes);
                                   return PatchWorthOffering(made.size(), bytes->size()) ? std::optional(std::move(made))
                                                                                        : std::nullopt;
                               }))
            forms.push_back(std::move(*form));
    }
    // In the order a list reads them back (ReleaseList.h).
    std::sort(forms.begin(), forms.end(), [](const update_list::ListedForm& a, const update_list::ListedForm& b) {
        return a.base < b.base;
    });
    return forms;
}

}  // namespace

std::optional<EarlierVersion> VersionOnOffer(const std::string& root)
{
    const fs::path reply = InTree(root, kReplyPath);
    if (!fs::exists(fs::symlink_status(reply)))
        return std::nullopt;
    if (!fs::is_regular_file(reply) || !std::ifstream(reply))
        throw std::runtime_error("cannot read " + reply.string() + " to see which version the tree offers now");
    const std::string version = ParseVersionReply(CString(ReadWhole(reply))).version.str();
    return EarlierVersion{version, reply.string() + " offers " + version + " now"};
}

void WriteReleaseTree(const Release& release, const std::string& rootText, const ListSigning& signing,
                      const std::function<void()>& beforeOffer, unsigned patchVersions)
{
    // Without a trailing separator, so that each path below it names the
    // root by the same components.
    fs::path root = fs::path(rootText).lexically_normal();
    if (!root.has_filename() && root.has_relative_path())
        root = root.parent_path();
    const update_list::UpdateList byVersion = ReleaseList(release);
    const fs::path listPath = InTree(root, ListPath(release));
    const Layout layout = LayoutInTree(listPath, byVersion, release);
    const update_list::UpdateList list = ListIn(byVersion, release, layout);
    // The same release again offers what it offered, and patches from
    // earlier versions it does not offer yet; a version new to the tree
    // gets its forms made, and one with other contents is refused.
    const std::optional<update_list::UpdateList> again = SameReleaseAgain(listPath, list);
    if (again && release.rollout && again->rollout != release.rollout)
        throw std::runtime_error("version " + release.version + " is published in " + rootText + " already, " +
                                 (again->rollout ? "offered to " + std::to_string(*again->rollout) + " % of installs"
                                                 : std::string("offered to every install")) +
                                 "; change its share by signing its list anew: tavro-release-server --refresh " +
                                 rootText + " --rollout " + std::to_string(*release.rollout) + " --sign-key FILE");
    const bool makeForms = layout != Layout::ByVersion && (again || !fs::exists(fs::symlink_status(listPath)));
    update_list::UpdateList offered = again.value_or(list);
    std::vector<Placement> placements;
    for (size_t i = 0; i < release.fileNames.size(); ++i)
        placements.push_back({InTree(root, list.files[i].url.substr(release.baseUrl.size())),
                              fs::path(release.directory) / release.fileNames[i], ""});
    placements.push_back({listPath, "", ListTextAt(offered, signing, std::time(nullptr)), true});
    CheckWhatIsThere(placements, release, byVersion, layout, rootText);

    // The files first, each directory of theirs on disk before the list
    // that names them, then their forms beside them; the list last but
    // for the reply.
    std::set<fs::path> touched;
    for (const Placement& placement : placements)
        MakeDirectoriesDown(root, placement.target.parent_path(), touched);
    for (size_t i = 0; i + 1 < placements.size(); ++i)
        Place(placements[i]);
    if (makeForms) {
        const std::vector<TreeVersion> versions = VersionsInTree(root.string());
        const std::vector<const TreeVersion*> lastVersions = LastVersionsBefore(versions, release.version, patchVersions);
        std::vector<EarlierFiles> earlier;
        for (const TreeVersion* version : lastVersions)
            earlier.push_back({version, FilesByName(*version)});
        for (size_t i = 0; i < offered.files.size(); ++i)
            offered.files[i].forms = MakeForms(root, release, i, offered.files[i], earlier, again.has_value());
        offered.bundles = MakeBundles(root, release.baseUrl, offered, lastVersions, offered.bundles);
        std::string text = ListTextAt(offered, signing, std::time(nullptr));
        // A list that gained patches is written even where the same one
        // again would not be.
        placements.back().needed |= text != placements.back().text;
        placements.back().text = std::move(text);
    }
    SyncDeepestFirst(touched);
    Place(placements.back());
    SyncDeepestFirst({listPath.parent_path(), root / "update", root});

    if (beforeOffer)
        beforeOffer();
    PlaceText(InTree(root, kReplyPath), VersionReply(release));
    SyncDirectory(root);
}

}  // namespace release_server
