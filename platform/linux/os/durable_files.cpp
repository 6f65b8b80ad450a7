// The installation's file operations on Linux. A copy is the staged file
// itself, moved, when both lie on one file system (no bytes move), else a
// copy of its bytes; copies reach the disk through one sync of the whole
// file system, which costs far less than a sync per file, and moves through
// one sync of their directory.
#include "DurableFiles.h"

#include "fd_io.h"
#include "last_error.h"
#include "native_path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace durable {
namespace {

std::string native(const CString& path) { return NativePath(path.GetString()); }

// `done`, with the cause of a failure, errno, left for GetLastError.
bool reported(bool done)
{
    if (!done)
        SetLastErrorFromErrno(errno);
    return done;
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

bool copyFile(const std::string& source, const std::string& target)
{
    const ScopedFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (from.get() < 0 || ::fstat(from.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 0777);
    if (to < 0)
        return false;
    const bool copied = copyBytes(from.get(), to);
    if (::close(to) == 0 && copied)
        return true;
    ::unlink(target.c_str());
    return false;
}

bool isProgram(int fd)
{
    char start[4] = {};
    const ssize_t count = ::pread(fd, start, sizeof start, 0);
    return (count >= 2 && start[0] == '#' && start[1] == '!') ||
           (count == 4 && start[0] == '\x7f' && start[1] == 'E' && start[2] == 'L' && start[3] == 'F');
}

// Gives the copy at `target` the permission bits of the regular file at
// `replacing`, or, when there is none, lets whoever may read a program run
// it. Set-user-ID and set-group-ID stay off: the copy's bytes are not the
// ones that were given them.
bool takeMode(const std::string& target, const std::string& replacing)
{
    const ScopedFd copy(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat own {};
    if (copy.get() < 0 || ::fstat(copy.get(), &own) != 0)
        return false;
    struct stat old {};
    mode_t mode = own.st_mode & 0777;
    if (::lstat(replacing.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 0777;
    else if (isProgram(copy.get()))
        mode |= (mode & 0444) >> 2;
    return mode == (own.st_mode & 07777) || ::fchmod(copy.get(), mode) == 0;
}

// Runs `sync` on the directory `path`.
bool syncDirectory(const CString& path, int (*sync)(int))
{
    const ScopedFd directory(::open(native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.get() >= 0 && sync(directory.get()) == 0;
}

// The directory that holds `path`: all before its last separator, or the
// root.
CString parentOf(const CString& path)
{
    const std::string& text = path.str();
    const size_t last = text.find_last_of("/\\");
    if (last == std::string::npos)
        return CString(".");
    return CString(last == 0 ? "/" : text.substr(0, last).c_str());
}

}  // namespace

PathKind KindOf(const CString& path)
{
    struct stat status {};
    if (::lstat(native(path).c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
    if (S_ISDIR(status.st_mode))
        return PathKind::Directory;
    if (!S_ISREG(status.st_mode))
        return PathKind::Other;
    return (status.st_mode & 0222) == 0 ? PathKind::ReadOnlyFile : PathKind::File;
}

std::optional<FileIdentity> IdentityOf(const CString& path)
{
    struct stat status {};
    if (::lstat(native(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                        static_cast<uint64_t>(status.st_size),
                        static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                            static_cast<uint64_t>(status.st_mtim.tv_nsec)};
}

bool ReadSmallFile(const CString& path, std::string& bytes)
{
    const ScopedFd file(::open(native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0)
        return false;
    bytes.clear();
    return ReadAll(file.get(), bytes);
}

bool WriteSmallFile(const CString& path, const std::string& bytes)
{
    const int fd = ::open(native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return reported(false);
    const bool written = reported(WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0);
    return reported(::close(fd) == 0) && written;
}

bool CreateSmallFile(const CString& path, const std::string& bytes)
{
    const std::string name = native(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) == 0 && written && syncDirectory(parentOf(path), ::fsync))
        return true;
    ::unlink(name.c_str());
    return false;
}

namespace {

bool placeBytes(const std::string& from, const std::string& to)
{
    // Moved rather than linked: the source's directory then has nothing
    // left to remove, one system call less for each file.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot rename without replacing.
    if (errno == EINVAL && ::link(from.c_str(), to.c_str()) == 0)
        return true;
    // Another file system, or one without links.
    return (errno == EXDEV || errno == EPERM || errno == EMLINK) && copyFile(from, to);
}

}  // namespace

bool PlaceCopy(const CString& source, const CString& target, const CString& replacing)
{
    const std::string to = native(target);
    if (!placeBytes(native(source), to))
        return reported(false);
    if (takeMode(to, native(replacing)))
        return true;
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return reported(false);
}

bool MakeCopiesDurable(const CString& directory) { return reported(syncDirectory(directory, ::syncfs)); }

bool MoveReplacing(const CString& from, const CString& to)
{
    return reported(::rename(native(from).c_str(), native(to).c_str()) == 0);
}

bool MakeMovesDurable(const CString& directory) { return reported(syncDirectory(directory, ::fsync)); }

bool FlushFile(const CString& path)
{
    const ScopedFd file(::open(native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return reported(file.get() >= 0 && ::fsync(file.get()) == 0);
}

bool RemoveFile(const CString& path) { return reported(::unlink(native(path).c_str()) == 0); }

}  // namespace durable
