// Small helpers for file descriptors.
#pragma once

#include <cstddef>
#include <string>

// Writes all `count` bytes, going on after short writes and signals.
// False with errno set when the descriptor takes no more.
bool WriteAll(int fd, const void* data, size_t count);
// Appends what is left to read of `fd` to `bytes`. False with errno set when
// a read fails.
bool ReadAll(int fd, std::string& bytes);

// Closes its descriptor at scope exit, leaving errno as it was, so that an
// error path can return with the errno of what failed.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd();
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};
