#include "profile_cache.h"

#include "fd_io.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t Nanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
               changed == other.changed;
    }
};

FileIdentity IdentityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
}

// Whether any later change of the file must show in its identity. Every
// change of its contents or its times stamps the change time from a clock
// that advances in ticks of at most 10 ms, so a change in the tick of the
// last one may leave the identity as it was (newer kernels stamp finer once
// the times were looked at, but not on every file system); a file system
// that keeps whole seconds only (FAT keeps two) shows no nanoseconds at all.
bool ChangeTimeSettledBefore(const FileIdentity& identity, const timespec& readStart)
{
    const int64_t tick = identity.changed % 1000000000 == 0 ? 2000000000 : 10000000;
    return identity.changed + tick < Nanoseconds(readStart);
}

// The whole file, and its identity when it did not change while it was read.
bool ReadWholeFile(const std::string& path, ProfileFileContents& contents, std::optional<FileIdentity>& identity)
{
    contents = ProfileFileContents{};
    identity.reset();
    // O_NONBLOCK keeps a FIFO at this path from blocking the open.
    const ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT;
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0)
        return false;
    if (!S_ISREG(before.st_mode)) {
        errno = S_ISDIR(before.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    contents.mode = before.st_mode & 07777;
    contents.bytes.reserve(static_cast<size_t>(before.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            contents.bytes.append(buffer, static_cast<size_t>(count));
    }
    struct stat after {};
    if (::fstat(fd.get(), &after) == 0 && IdentityOf(after) == IdentityOf(before))
        identity = IdentityOf(before);
    return true;
}

struct KeptText {
    std::mutex mutex;
    std::string path;
    FileIdentity identity;
    std::shared_ptr<const ProfileText> text;
};

KeptText& Kept()
{
    static KeptText kept;
    return kept;
}

}  // namespace

bool ReadProfileFile(const std::string& path, ProfileFileContents& contents)
{
    std::optional<FileIdentity> unused;
    return ReadWholeFile(path, contents, unused);
}

std::shared_ptr<const ProfileText> CurrentProfileText(const std::string& path)
{
    KeptText& kept = Kept();
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.text && kept.path == path && kept.identity == IdentityOf(status))
            return kept.text;
    }

    timespec readStart {};
    ::clock_gettime(CLOCK_REALTIME, &readStart);
    ProfileFileContents contents;
    std::optional<FileIdentity> identity;
    if (!ReadWholeFile(path, contents, identity))
        return nullptr;
    auto text = std::make_shared<const ProfileText>(std::move(contents.bytes));

    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (identity && ChangeTimeSettledBefore(*identity, readStart)) {
        kept.path = path;
        kept.identity = *identity;
        kept.text = text;
    } else if (kept.path == path) {
        kept.text.reset();
    }
    return text;
}

void ForgetProfileText(const std::string& path)
{
    KeptText& kept = Kept();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.path == path)
        kept.text.reset();
}
