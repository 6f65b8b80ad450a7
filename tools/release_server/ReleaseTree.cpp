#include "ReleaseTree.h"

#include "PlacedFile.h"
#include "ReleaseTexts.h"
#include "VersionReply.h"

#include <algorithm>
#include <ctime>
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

// The address the tree's list of this version was published for, taken
// from its first file's URL; empty when that URL is not of this release.
std::string PublishedBaseUrl(const std::string& listText, const Release& release)
{
    const std::string key = "\r\nf1=";
    const size_t start = listText.find(key);
    if (start == std::string::npos)
        return "";
    const size_t valueStart = start + key.size();
    const std::string url = listText.substr(valueStart, listText.find("\r\n", valueStart) - valueStart);
    const std::string path = FilePath(release, release.fileNames.front());
    if (url.size() <= path.size() || url.compare(url.size() - path.size(), path.size(), path) != 0)
        return "";
    return url.substr(0, url.size() - path.size());
}

// Whether `listText` is `list` but for the address its files are at.
bool IsListAt(const std::string& listText, update_list::UpdateList list, const Release& release,
              const std::string& baseUrl)
{
    for (update_list::ListedFile& file : list.files)
        file.url = baseUrl + file.url.substr(release.baseUrl.size());
    list.expires = std::nullopt;
    return update_list::WithoutValidityLines(listText) == update_list::ListText(list);
}

// When the tree holds this release published for another address, why it
// cannot move and how to move it; empty otherwise.
std::string MovingAdvice(const Placement& changedList, const Release& release, const update_list::UpdateList& list)
{
    const std::string published = ReadWhole(changedList.target);
    const std::string baseUrl = PublishedBaseUrl(published, release);
    if (baseUrl.empty() || baseUrl == release.baseUrl || !IsListAt(published, list, release, baseUrl))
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
// be signed anew, which gives it a new expiry.
void CheckWhatIsThere(std::vector<Placement>& placements, const Release& release, const update_list::UpdateList& list,
                      const std::string& root)
{
    std::vector<const Placement*> changed;
    for (Placement& placement : placements) {
        placement.needed = !AlreadyThere(placement);
        if (placement.needed && fs::exists(fs::symlink_status(placement.target)) && !IsSameListSignedAgain(placement))
            changed.push_back(&placement);
    }
    if (changed.empty())
        return;
    if (changed.size() == 1 && changed.front()->isList) {
        const std::string advice = MovingAdvice(*changed.front(), release, list);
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
    if (placement.source.empty())
        PlaceText(placement.target, placement.text);
    else
        PlaceCopy(placement.source, placement.target);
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

void WriteReleaseTree(const Release& release, const std::string& rootText, const ListSigning& signing)
{
    const fs::path root(rootText);
    std::vector<Placement> placements;
    for (const std::string& name : release.fileNames)
        placements.push_back({InTree(root, FilePath(release, name)), fs::path(release.directory) / name, ""});
    const update_list::UpdateList list = ReleaseList(release);
    placements.push_back({InTree(root, ListPath(release)), "", ListTextAt(list, signing, std::time(nullptr)), true});
    CheckWhatIsThere(placements, release, list, rootText);

    // A release has at least one file, and the list comes last.
    const fs::path filesDirectory = placements.front().target.parent_path();
    const fs::path versionDirectory = placements.back().target.parent_path();
    for (const fs::path& directory : {root, root / "update", versionDirectory, filesDirectory})
        MakeDirectory(directory);
    for (size_t i = 0; i + 1 < placements.size(); ++i)
        Place(placements[i]);
    SyncDirectory(filesDirectory);
    Place(placements.back());
    for (const fs::path& directory : {versionDirectory, root / "update", root})
        SyncDirectory(directory);

    PlaceText(InTree(root, kReplyPath), VersionReply(release));
    SyncDirectory(root);
}

}  // namespace release_server
