#include "atomic_replace.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fd_io.h"

namespace {

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".NAME.tmp" beside `target` NAME: the temporary name of a replacement.
std::string TemporaryBaseNameFor(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return directory + "." + base + ".tmp";
}

// A name no other writer uses: the pid tells processes apart, the counter
// calls within one process, the random part an earlier process's leftovers.
std::string TemporaryNameFor(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::minstd_rand random{std::random_device{}()};
    return TemporaryBaseNameFor(target) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random());
}

int CreateExclusive(const std::string& target, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryNameFor(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives `fd` its mode and contents, forced to disk with `sync`, and closes
// it. False with errno set at the first step that fails.
bool FillAndClose(int fd, std::optional<mode_t> mode, const std::function<bool(int fd)>& fill, bool sync)
{
    bool written = (!mode || ::fchmod(fd, *mode) == 0) && fill(fd) && (!sync || ::fsync(fd) == 0);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    errno = error;
    return written;
}

// Writes `fill`'s contents into a fresh temporary file beside `target`. The
// temporary file's name, or "" with errno set and nothing left behind.
std::string writeTemporary(const std::string& target, std::optional<mode_t> mode,
                           const std::function<bool(int fd)>& fill)
{
    std::string temporary;
    const int fd = CreateExclusive(target, temporary);
    if (fd < 0)
        return "";
    if (FillAndClose(fd, mode, fill, false))
        return temporary;
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return "";
}

bool copyBytes(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!WriteAll(to, buffer, static_cast<size_t>(count)))
            return false;
    }
}

}  // namespace

bool ReplaceFileAtomically(const std::string& target, std::optional<mode_t> mode,
                           const std::function<bool(int fd)>& fill)
{
    const ScopedFd directory(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        return false;
    // The kernel lets go of the lock when the process ends, however it ends.
    while (::flock(directory.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    // Writers take turns, so they all can use one name; a file of that name
    // found under the lock is what a writer killed half way left behind.
    const std::string temporary = TemporaryBaseNameFor(target);
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
        return false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (!FillAndClose(fd, mode, fill, true) || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // A rename is only durable once its directory is on disk. By then the
    // new file is in place, so a failure here cannot be undone and is not
    // reported.
    ::fsync(directory.get());
    return true;
}

bool ReplacementBatch::AddCopyOf(const std::string& source, const std::string& target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = TemporaryNameFor(target);
        if (::link(source.c_str(), temporary.c_str()) == 0) {
            pending_.push_back({temporary, target});
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat status {};
    if (from < 0 || ::fstat(from, &status) != 0) {
        const int error = errno;
        if (from >= 0)
            ::close(from);
        errno = error;
        return false;
    }
    const std::string temporary =
        writeTemporary(target, status.st_mode & 0777, [from](int to) { return copyBytes(from, to); });
    const int error = errno;
    ::close(from);
    errno = error;
    if (temporary.empty())
        return false;
    pending_.push_back({temporary, target});
    return true;
}

bool ReplacementBatch::Commit()
{
    if (pending_.empty())
        return true;
    // One sync of the whole file system costs far less than one per file.
    const int directory = ::open(DirectoryOf(pending_.front().target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || ::syncfs(directory) != 0) {
        const int error = errno;
        if (directory >= 0)
            ::close(directory);
        errno = error;
        return false;
    }
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (::rename(pending_[i].temporary.c_str(), pending_[i].target.c_str()) != 0) {
            const int error = errno;
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(i));
            ::close(directory);
            errno = error;
            return false;
        }
    }
    pending_.clear();
    ::fsync(directory);
    ::close(directory);
    return true;
}

ReplacementBatch::~ReplacementBatch()
{
    const int error = errno;
    for (const Pending& file : pending_)
        ::unlink(file.temporary.c_str());
    errno = error;
}
