// An earlier version of a static tree as a release folder again, for
// publishing its files as a new version: clients on a bad release that
// followed it move back to its files through an ordinary update, with the
// patches from the bad files that a new version gets.
#pragma once

#include <string>

namespace release_server {

// A private folder (mode 0700, made afresh) holding the files the tree's
// version `version` (UTF-8) names, each checked against its size and
// SHA-256 in the list; removed, with what it holds, on destruction.
// Throws std::runtime_error, saying why, when the tree holds no such
// version or one of its files is missing or other than its list names.
class RepublishedRelease {
public:
    RepublishedRelease(const std::string& root, const std::string& version);
    ~RepublishedRelease();
    RepublishedRelease(const RepublishedRelease&) = delete;
    RepublishedRelease& operator=(const RepublishedRelease&) = delete;

    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
};

}  // namespace release_server
