#include "ReleaseTree.h"

#include "PlacedFile.h"
#include "ReleaseTexts.h"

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

// Marks what the tree holds already. A version a client may be fetching is
// never changed under it: a tree that holds it must hold the same, as after
// a run that was cut short, or after the same run again. Only its list may
// be signed anew, which gives it a new expiry.
void CheckWhatIsThere(std::vector<Placement>& placements, const Release& release, const std::string& root)
{
    std::string changed;
    for (Placement& placement : placements) {
        placement.needed = !AlreadyThere(placement);
        if (placement.needed && fs::exists(fs::symlink_status(placement.target)) && !IsSameListSignedAgain(placement))
            changed += "\n  " + placement.target.string();
    }
    if (!changed.empty())
        throw std::runtime_error("version " + release.version + " is published in " + root +
                                 " already, with other contents; publish the changed release as a new version:" +
                                 changed);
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

void WriteReleaseTree(const Release& release, const std::string& rootText, const ListSigning& signing)
{
    const fs::path root(rootText);
    std::vector<Placement> placements;
    for (const std::string& name : release.fileNames)
        placements.push_back({InTree(root, FilePath(release, name)), fs::path(release.directory) / name, ""});
    placements.push_back(
        {InTree(root, ListPath(release)), "", ListTextAt(ReleaseList(release), signing, std::time(nullptr)), true});
    CheckWhatIsThere(placements, release, rootText);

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
