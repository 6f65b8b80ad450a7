#include "atomic_replace.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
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

// A name no other writer uses: the pid tells processes apart, the counter
// calls within one process, the random part an earlier process's leftovers.
std::string TemporaryNameFor(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::minstd_rand random{std::random_device{}()};
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return directory + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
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

// A rename is only durable once its directory is on disk. By then the new
// file is in place, so a failure here cannot be undone and is not reported.
void SyncDirectoryOf(const std::string& path)
{
    const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes `fill`'s contents into a fresh temporary file beside `target`;
// `sync` forces them to disk. The temporary file's name, or "" with errno set
// and nothing left behind.
std::string writeTemporary(const std::string& target, std::optional<mode_t> mode,
                           const std::function<bool(int fd)>& fill, bool sync)
{
    std::string temporary;
    const int fd = CreateExclusive(target, temporary);
    if (fd < 0)
        return "";
    bool written = (!mode || ::fchmod(fd, *mode) == 0) && fill(fd) && (!sync || ::fsync(fd) == 0);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written)
        return temporary;
    ::unlink(temporary.c_str());
    errno = error;
    return "";
}

}  // namespace

bool ReplaceFileAtomically(const std::string& target, std::optional<mode_t> mode,
                           const std::function<bool(int fd)>& fill)
{
    const std::string temporary = writeTemporary(target, mode, fill, true);
    if (temporary.empty())
        return false;
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    SyncDirectoryOf(target);
    return true;
}
