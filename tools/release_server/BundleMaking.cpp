/*
 * Joins the files of an update list into bundles, each stored in the tree under a path made from
 * its own SHA-256. MakeBundles chooses the parts, one set for a client with nothing installed and
 * one for each earlier version; partOf picks the form of each file, and placed hashes the parts,
 * writes the bundle if needed and describes it. OfferedBundlesOf turns the bundles of an existing
 * release list into the same description, with part names built by the same scheme.
 */
#include "BundleMaking.h"

#include "PlacedFile.h"
#include "Release.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace fs = std::filesystem;

namespace release_server {

namespace {

// A part of a bundle as the list names it, and the tree's file with its bytes.
struct MadePart {
    std::string name;
    fs::path source;
};

fs::path storedOf(const fs::path& root, const std::string& url)
{
    // An empty path means the URL maps to no stored file, which ends the whole run with an
    // exception.
    const std::string path = StoredFileOf(root.string(), url);
    if (path.empty())
        throw std::runtime_error(url + " names no file of the tree " + root.string());
    return path;
}

// The part for file `index`: the patch from `base` when the list offers
// one, else the file compressed when it offers that, else the file.
MadePart partOf(const fs::path& root, const update_list::UpdateList& list, size_t index, const std::string& base)
{
    const update_list::ListedFile& file = list.files[index];
    // Part names count files from 1: index 2 gives "3" for the file itself, "3z" compressed, and
    // "3p" plus the base's hash for a patch.
    const std::string number = std::to_string(index + 1);
    const update_list::ListedForm* compressed = nullptr;
    for (const update_list::ListedForm& form : file.forms) {
        // A matching patch returns at once, wherever it stands among the forms, so it wins over a
        // compressed form seen earlier. An empty base asks for no patch.
        if (!base.empty() && form.base == base)
            return {number + "p" + base, storedOf(root, form.url)};
        if (form.base.empty())
            compressed = &form;
    }
    if (compressed != nullptr)
        return {number + "z", storedOf(root, compressed->url)};
    return {number, storedOf(root, file.url)};
}

// The parts' bytes end to end, fed to `take` a mebibyte at a time.
template <typename Take>
void readParts(const std::vector<MadePart>& parts, Take take)
{
    std::vector<char> buffer(1 << 20);
    for (const MadePart& part : parts) {
        std::ifstream in(part.source, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + part.source.string() + " for a bundle");
        // The last, short read fails but still delivers bytes, hence the gcount test. A file of
        // 2.5 MiB gives two full reads and one of half a mebibyte; the next read yields nothing
        // and ends the loop.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            take(buffer.data(), static_cast<size_t>(in.gcount()));
        // Reaching the end also fails the stream, so only bad() tells a read error from a normal
        // finish.
        if (in.bad())
            throw std::runtime_error("cannot read " + part.source.string() + " for a bundle");
    }
}

FileDigest digestOf(const std::vector<MadePart>& parts)
{
    crypto::Sha256 hash;
    uint64_t size = 0;
    readParts(parts, [&](const char* bytes, size_t count) {
        hash.Update(bytes, count);
        size += count;
    });
    const std::optional<crypto::Sha256Digest> sha256 = hash.Finish();
    if (!sha256)
        throw std::runtime_error("cannot hash a bundle");
    return {size, *sha256};
}

// The bundle of `parts` in the tree, written unless it is there.
update_list::OfferedBundle placed(const fs::path& root, const std::string& baseUrl, const std::vector<MadePart>& parts,
                                  std::optional<std::string> fromVersion)
{
    // The digest comes first because the file's path is derived from it, so the parts are read
    // once here and again when they are joined.
    const FileDigest digest = digestOf(parts);
    const std::string sha256 = update_list::HexOf(digest.sha256);
    const std::string serverPath = ContentFilePath(sha256, kBundleName);
    // Drops the leading '/', since appending an absolute path would replace root instead of
    // extending it.
    const fs::path target = root / serverPath.substr(1);
    // symlink_status doesn't follow links, so even a dangling link counts as present and is
    // refused below rather than written over.
    if (fs::exists(fs::symlink_status(target))) {
        // An existing file is hashed again as a single part, whose empty name plays no role, and
        // must match in both size and hash.
        if (!fs::is_regular_file(target) || digestOf({{"", target}}) != digest)
            throw std::runtime_error(target.string() + " does not hold the bundle its name says, so every client "
                                     "that fetches it fetches its files one by one; remove it and publish again");
    } else {
        MakeDirectory(target.parent_path());
        std::vector<fs::path> sources;
        for (const MadePart& part : parts)
            sources.push_back(part.source);
        PlaceConcatenation(sources, target);
        SyncDirectory(target.parent_path());
        // The file's entry lies in its own directory, and that directory's entry in the one above,
        // so both are synced.
        SyncDirectory(target.parent_path().parent_path());
    }
    update_list::OfferedBundle bundle{baseUrl + serverPath, digest.size, sha256, std::move(fromVersion), {}};
    for (const MadePart& part : parts)
        bundle.parts.push_back(part.name);
    return bundle;
}

// The files a client of `version` installed, by name: of a name listed
// more than once, the one its list names last.
std::unordered_map<std::string, FileDigest> filesOf(const TreeVersion& version)
{
    std::unordered_map<std::string, FileDigest> files;
    for (const ListEntry& entry : version.list.entries)
        if (std::optional<NamedFile> file = NamedFileOf(entry))
            files[file->name] = file->digest;
    return files;
}

// Without a '/', rfind gives npos, and adding 1 wraps it to 0, so the whole text is the name.
std::string nameOf(const std::string& url) { return url.substr(url.rfind('/') + 1); }

}  // namespace

std::vector<update_list::OfferedBundle> MakeBundles(const fs::path& root, const std::string& baseUrl,
                                                    const update_list::UpdateList& list,
                                                    const std::vector<const TreeVersion*>& earlier,
                                                    std::vector<update_list::OfferedBundle> offered)
{
    // An empty `from` matches only a bundle without a fromVersion. The lambda sees `offered` by
    // reference, bundles added below included, so a version repeated in `earlier` gets no second
    // bundle.
    const auto offers = [&](const std::optional<std::string>& from) {
        for (const update_list::OfferedBundle& bundle : offered)
            if (bundle.fromVersion == from)
                return true;
        return false;
    };
    std::vector<MadePart> parts;
    if (!offers(std::nullopt)) {
        for (size_t i = 0; i < list.files.size(); ++i)
            parts.push_back(partOf(root, list, i, ""));
        // A single part makes no bundle, and neither does an empty list.
        if (parts.size() >= 2)
            offered.push_back(placed(root, baseUrl, parts, std::nullopt));
    }
    for (const TreeVersion* version : earlier) {
        if (offers(version->version))
            continue;
        parts.clear();
        const std::unordered_map<std::string, FileDigest> had = filesOf(*version);
        for (size_t i = 0; i < list.files.size(); ++i) {
            const update_list::ListedFile& file = list.files[i];
            const auto found = had.find(nameOf(file.url));
            // The hash of the client's copy doubles as the patch base. It stays empty for a file
            // the client lacks, so partOf then offers no patch.
            const std::string sha256 = found != had.end() ? update_list::HexOf(found->second.sha256) : "";
            // Only new or changed files go in: with three files, one unchanged, the bundle has two
            // parts, which keep their numbers from the full list.
            if (found == had.end() || found->second.size != file.size || sha256 != file.sha256)
                parts.push_back(partOf(root, list, i, sha256));
        }
        if (parts.size() >= 2)
            offered.push_back(placed(root, baseUrl, parts, version->version));
    }
    return offered;
}

std::vector<update_list::OfferedBundle> OfferedBundlesOf(const ::ReleaseList& list)
{
    std::vector<update_list::OfferedBundle> bundles;
    for (const ListedBundle& listed : list.bundles) {
        update_list::OfferedBundle bundle{listed.url, listed.digest.size, update_list::HexOf(listed.digest.sha256),
                                          listed.fromVersion, {}};
        for (const BundlePart& part : listed.parts) {
            // The number is the one stored in the entry, not the position part.entry, which must
            // be a valid index into entries.
            std::string name = std::to_string(list.entries[part.entry].number);
            if (part.form == PartForm::Compressed)
                name += "z";
            else if (part.form == PartForm::Patch)
                name += "p" + update_list::HexOf(*part.base);
            bundle.parts.push_back(std::move(name));
        }
        bundles.push_back(std::move(bundle));
    }
    return bundles;
}

}  // namespace release_server
