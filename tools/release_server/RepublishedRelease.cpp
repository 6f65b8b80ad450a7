/*
 * Copies the files that one version's list names out of the tree into a fresh private folder,
 * where they stand under their own names as a release folder does. The constructor does all the
 * work: it finds the version among the tree's lists, then checks each stored file and copies it.
 * The destructor removes the folder, so a user of Directory() must be done with it by then.
 */
#include "RepublishedRelease.h"

#include "OfferedVersion.h"
#include "PlacedFile.h"
#include "TreeVersions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace release_server {

namespace {

const TreeVersion& FindVersion(const std::vector<TreeVersion>& versions, const std::string& root,
                               const std::string& utf8Version)
{
    const std::string version = OfferedVersion(utf8Version);
    const auto found = std::find_if(versions.begin(), versions.end(),
                                    [&](const TreeVersion& candidate) { return candidate.version == version; });
    if (found == versions.end())
        throw std::runtime_error(root + " holds no version " + utf8Version +
                                 " (no update/*/list.ini with Ver=" + utf8Version + ") to publish again");
    return *found;
}

// A new directory of `parent` that only its owner may enter.
std::string MakePrivateDirectory(const fs::path& parent)
{
    // mkdtemp writes the name it chose over the six X's in this string, so the template must be
    // writable and end with them.
    std::string pattern = (parent / "tavro-republish.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder in " + parent.string() + " for the files to publish again: " +
                                 std::strerror(errno));
    return pattern;
}

}  // namespace

RepublishedRelease::RepublishedRelease(const std::string& root, const std::string& version)
{
    const std::vector<TreeVersion> versions = VersionsInTree(root);
    const TreeVersion& earlier = FindVersion(versions, root, version);
    const auto files = FilesByName(earlier);
    if (files.empty())
        throw std::runtime_error(earlier.listPath + " names no file with its size and SHA-256 to publish again");
    // Made only once the version and its file names are known, so the throws above leave no folder
    // behind.
    directory_ = MakePrivateDirectory(fs::temp_directory_path());
    try {
        for (const auto& [name, entry] : files) {
            const std::string stored = StoredFileOf(root, entry.url);
            const std::optional<std::string> bytes = stored.empty() ? std::nullopt : ReadRegularFile(stored);
            if (!bytes || DigestOfBytes(*bytes) != entry.file.digest)
                throw std::runtime_error((stored.empty() ? std::string(entry.url) : stored) + ", the file " + name +
                                         " of version " + version + ", is missing or not the file its list " +
                                         earlier.listPath + " names: it cannot be published again");
            PlaceText(fs::path(directory_) / name, *bytes);
        }
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the folder and the files
        // copied so far are removed here. The error code keeps a failed removal from replacing the
        // first exception.
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
        throw;
    }
}

RepublishedRelease::~RepublishedRelease()
{
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

}  // namespace release_server
