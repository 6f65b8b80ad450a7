/*
 * Wraps raw descriptor calls so that callers see whole transfers instead of short ones, with errno
 * still telling why one failed.
 */
#include "fd_io.h"

#include <cerrno>
#include <unistd.h>

bool WriteAll(int fd, const void* data, size_t count)
{
    const char* next = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t written = ::write(fd, next, count);
        if (written < 0) {
            // A signal arrived before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        // Bytes appended before a failed read stay in the caller's string.
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            bytes.append(buffer, static_cast<size_t>(count));
    }
}

ScopedFd::~ScopedFd()
{
    if (fd_ >= 0) {
        // close may overwrite errno.
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
}
