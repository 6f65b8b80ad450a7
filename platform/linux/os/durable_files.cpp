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

// Runs `sync` on the directory `path`.
bool syncDirectory(const CString& path, int (*sync)(int))
{
    const ScopedFd directory(::open(native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.get() >= 0 && sync(directory.get()) == 0;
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

bool PlaceCopy(const CString& source, const CString& target)
{
    const std::string from = native(source);
    const std::string to = native(target);
    // Moved rather than linked: the source's directory then has nothing
    // left to remove, one system call less for each file.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot rename without replacing.
    if (errno == EINVAL && ::link(from.c_str(), to.c_str()) == 0)
        return true;
    // Another file system, or one without links.
    return reported((errno == EXDEV || errno == EPERM || errno == EMLINK) && copyFile(from, to));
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
