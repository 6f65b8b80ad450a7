// A file system of a few kilobytes, to run out of space on purpose. Making
// one needs the right to mount (root, as in CI); tests skip without it.
#pragma once

#include <string>

class SmallTmpfs {
public:
    // Mounts a tmpfs of `kilobytes` on the existing, empty `directory`.
    SmallTmpfs(const std::string& directory, int kilobytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    // Why mounting failed, for the skip message.
    const std::string& failure() const { return failure_; }

private:
    std::string directory_;
    bool mounted_ = false;
    std::string failure_;
};
