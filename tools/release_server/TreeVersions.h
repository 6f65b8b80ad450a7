// The versions a static tree holds, each as its list names its files: the
// bases the publisher makes patches from, and the files --verify applies
// a list's patches to.
#pragma once

#include "ReleaseList.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace release_server {

struct TreeVersion {
    std::string version;  // the list's "Ver", GBK
    std::string listPath;
    ::ReleaseList list;
};

// Every update/<segment>/list.ini of `root` that is an update list with a
// "Ver", in no particular order; one that cannot be read is passed over.
std::vector<TreeVersion> VersionsInTree(const std::string& root);

// Of `versions`, those that sort before `version` (GBK) as clients compare
// versions, the greatest `count` of them, greatest first.
std::vector<const TreeVersion*> LastVersionsBefore(const std::vector<TreeVersion>& versions,
                                                   const std::string& version, unsigned count);

// The file of `root` that a list's `url` names: its path from "/update/"
// on, without "." or ".." in it; empty when it names none.
std::string StoredFileOf(const std::string& root, std::string_view url);

// The size and SHA-256 that `entry` of `list` names for its file, and its
// name (the text after the last '/' of its URL); nullopt when it names
// no well-formed pair.
struct NamedFile {
    std::string name;
    FileDigest digest;
};
std::optional<NamedFile> NamedFileOf(const ListEntry& entry);

// A file a version's list names, and the entry's URL.
struct NamedEntry {
    NamedFile file;
    std::string_view url;  // into the version's list
};

// Each name `version`'s list names a well-formed file under, with the
// entry a client installs under it: the one named last. Read once, so
// that a release's every file finds its earlier self at once.
std::unordered_map<std::string, NamedEntry> FilesByName(const TreeVersion& version);

FileDigest DigestOfBytes(const std::string& bytes);

// The whole regular file at `path`, never through a link; nullopt when it
// cannot be read.
std::optional<std::string> ReadRegularFile(const std::string& path);

}  // namespace release_server
