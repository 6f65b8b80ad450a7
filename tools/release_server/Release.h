// A release as clients see it: the version offered, where it lies, and the
// files of the release directory in the order of the update list. Its list
// and files lie under a directory of their version, /update/<segment>/, so
// that a new release never changes what an earlier one's list names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace release_server {

struct Release {
    std::string directory;
    std::string version;                 // GBK
    std::string baseUrl;                 // no trailing '/'
    std::vector<std::string> fileNames;  // sorted by their bytes
    // The files are the whole product: the list says "Complete=1", and a
    // client removes what it installed before that the list no longer names.
    bool complete = false;
    // The share of installs, 0 to 100 per cent, that may take it now: the
    // list's "Rollout"; none, every install.
    std::optional<unsigned> rollout = std::nullopt;
};

// The files directly inside `directory`. Throws std::runtime_error,
// naming every entry that is in the way, when the release could not be
// installed as published: a name a client would install otherwise, and
// anything but a regular file, such as a folder, whose files no client
// would get.
Release LoadRelease(const std::string& directory, const std::string& utf8Version, const std::string& baseUrl);

// The program clients open in the install directory once they have
// installed a release.
constexpr char kSetupProgram[] = "TAVROSetUp.exe";
// Whether the release holds it, in any letter case, as Windows finds it.
bool HoldsSetupProgram(const Release& release);

std::string ListUrl(const Release& release);
std::string FileUrl(const Release& release, const std::string& fileName);
// The server paths of the version reply, the list and a file.
constexpr char kReplyPath[] = "/index.asp";
std::string ListPath(const Release& release);
std::string FilePath(const Release& release, const std::string& fileName);
// Where a static tree stores a file, by the first kContentPrefixDigits of
// its SHA-256 (64 lower-case hex digits) and its name,
// "/update/files/<prefix>/<name>": every version that has this file names
// the one object, which never changes. The list names the whole hash
// beside the URL, and that is what clients check; the prefix only keeps
// files apart, and 64 bits of it tell apart more files than any tree holds.
constexpr size_t kContentPrefixDigits = 16;
std::string ContentFilePath(const std::string& sha256, const std::string& fileName);

}  // namespace release_server
