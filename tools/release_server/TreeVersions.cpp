/*
 * Reads the versions a tree holds and answers questions about them: which ones precede a given
 * version, which stored file a URL names, and what size and digest a list gives for a file.
 * VersionsInTree loads the lists through ReadRegularFile, and LastVersionsBefore and FilesByName
 * work on its result. Their results point into the versions passed in, so those must stay alive
 * and unmoved while the results are used.
 */
#include "TreeVersions.h"

#include "Decimal.h"
#include "InstallableName.h"
#include "TransferLimits.h"
#include "VersionReply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace release_server {

FileDigest DigestOfBytes(const std::string& bytes)
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    const std::optional<crypto::Sha256Digest> digest = hash.Finish();
    if (!digest)
        throw std::runtime_error("cannot compute a SHA-256");
    return {bytes.size(), *digest};
}

std::optional<std::string> ReadRegularFile(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the path itself is a link. Type and size are then taken
    // from the open descriptor, so they describe the very file being read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string read(static_cast<size_t>(status.st_size), '\0');
        size_t at = 0;
        while (at < read.size()) {
            const ssize_t got = ::read(fd, read.data() + at, read.size() - at);
            if (got <= 0)
                break;
            at += static_cast<size_t>(got);
        }
        // A file that shrank leaves `at` short, and one that grew yields another byte here; both
        // give nullopt. With size 10, reads of 6 and 4 bytes followed by end of file are accepted.
        char more = 0;
        if (at == read.size() && ::read(fd, &more, 1) == 0)
            bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

std::vector<TreeVersion> VersionsInTree(const std::string& root)
{
    std::vector<TreeVersion> versions;
    std::error_code error;
    // With the error code, a missing update directory gives an empty range instead of an
    // exception.
    for (const fs::directory_entry& directory : fs::directory_iterator(fs::path(root) / "update", error)) {
        if (!directory.is_directory(error) || directory.is_symlink(error) || directory.path().filename() == "files")
            continue;
        const std::string listPath = (directory.path() / "list.ini").string();
        std::optional<std::string> bytes = ReadRegularFile(listPath);
        if (!bytes || bytes->size() > kMaxListBytes)
            continue;
        ::ReleaseList list = ReadReleaseList(std::move(*bytes));
        if (!list.fileCount || !list.values.version)
            continue;
        const std::string version = list.values.version->str();
        versions.push_back({version, listPath, std::move(list)});
    }
    return versions;
}

std::vector<const TreeVersion*> LastVersionsBefore(const std::vector<TreeVersion>& versions,
                                                   const std::string& version, unsigned count)
{
    std::vector<const TreeVersion*> before;
    for (const TreeVersion& earlier : versions)
        if (IsUpdateDue(CString(earlier.version), CString(version)))
            before.push_back(&earlier);
    std::sort(before.begin(), before.end(), [](const TreeVersion* a, const TreeVersion* b) {
        return IsUpdateDue(CString(b->version), CString(a->version));
    });
    if (before.size() > count)
        before.resize(count);
    return before;
}

std::string StoredFileOf(const std::string& root, std::string_view url)
{
    const size_t update = url.find("/update/");
    if (update == std::string_view::npos)
        return "";
    const fs::path relative(std::string(url.substr(update + 1)));
    for (const fs::path& part : relative)
        if (part == "." || part == ".." || part.empty())
            return "";
    return (fs::path(root) / relative).string();
}

std::optional<NamedFile> NamedFileOf(const ListEntry& entry)
{
    if (!entry.values.size || !entry.values.sha256)
        return std::nullopt;
    const std::optional<uint64_t> size = ParseDecimal(*entry.values.size);
    const std::optional<crypto::Sha256Digest> sha256 = ParseSha256(*entry.values.sha256);
    if (!size || !sha256)
        return std::nullopt;
    const std::string url(entry.url);
    return NamedFile{LocalFileName(CString(url.c_str())).str(), {*size, *sha256}};
}

std::unordered_map<std::string, NamedEntry> FilesByName(const TreeVersion& version)
{
    // A later entry replaces an earlier one of the same name, but a malformed later entry is
    // skipped and leaves the earlier in place.
    std::unordered_map<std::string, NamedEntry> files;
    for (const ListEntry& entry : version.list.entries)
        if (const std::optional<NamedFile> file = NamedFileOf(entry))
            files.insert_or_assign(file->name, NamedEntry{*file, entry.url});
    return files;
}

}  // namespace release_server
