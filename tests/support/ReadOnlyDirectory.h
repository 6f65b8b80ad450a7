// Makes a directory unwritable for the rest of a test, with what it holds:
// a read-only bind mount over it when the test runs as root (who writes past
// permission bits), else its write permissions taken away.
#pragma once

#include <string>

namespace testsupport {

class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const std::string& directory);
    ~ReadOnlyDirectory();
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    bool made() const { return made_; }
    const std::string& failure() const { return failure_; }

private:
    std::string directory_;
    bool mounted_ = false;
    bool made_ = false;
    std::string failure_;
};

}  // namespace testsupport
