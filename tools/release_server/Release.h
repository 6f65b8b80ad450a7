// A release as clients see it: the version offered, where it lies, and the
// files of the release directory in the order of the update list. Its list
// and files lie under a directory of their version, /update/<segment>/, so
// that a new release never changes what an earlier one's list names.
#pragma once

#include <string>
#include <vector>

namespace release_server {

struct Release {
    std::string directory;
    std::string version;                 // GBK
    std::string baseUrl;                 // no trailing '/'
    std::vector<std::string> fileNames;  // sorted by their bytes
};

// The regular files directly inside `directory`. Throws
// std::runtime_error, naming every file that is in the way, when the
// release could not be installed as published; other entries are left out
// with a note on stderr.
Release LoadRelease(const std::string& directory, const std::string& utf8Version, const std::string& baseUrl);

std::string ListUrl(const Release& release);
std::string FileUrl(const Release& release, const std::string& fileName);
// The server paths of the version reply, the list and a file.
constexpr char kReplyPath[] = "/index.asp";
std::string ListPath(const Release& release);
std::string FilePath(const Release& release, const std::string& fileName);

}  // namespace release_server
