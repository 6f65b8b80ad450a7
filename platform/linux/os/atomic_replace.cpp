#include "atomic_replace.h"

#include <cerrno>
#include <fcntl.h>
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
