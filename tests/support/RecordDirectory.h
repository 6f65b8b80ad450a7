// The directory the version record lives in, for the length of a test. On
// Linux it is a fresh directory of the test's own, which the record follows
// through $XDG_CONFIG_HOME; on Windows it is the Windows directory itself,
// which cannot be moved, so the record there is removed before and after.
#pragma once

#include <string>

#include "TempDir.h"

namespace testsupport {

class RecordDirectory {
public:
    RecordDirectory();
    ~RecordDirectory();
    RecordDirectory(const RecordDirectory&) = delete;
    RecordDirectory& operator=(const RecordDirectory&) = delete;

    const std::string& path() const { return path_; }
    // `name` in this directory.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    TempDir own_;
    std::string path_;
};

}  // namespace testsupport
