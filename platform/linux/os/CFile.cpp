// CFile on Linux: handle_ holds a file descriptor, -1 while closed.
#include "CFile.h"

#include "fd_io.h"
#include "last_error.h"
#include "native_path.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Descriptor(intptr_t handle)
{
    return static_cast<int>(handle);
}

// Linux leaves a written file's pages in memory for up to half a minute
// before it writes them, so a file that must then reach the disk waits for
// all of it at once; Windows' lazy writer starts within about a second.
// So writing back starts as the file grows, each time this much more has
// been written. No write waits for it to end, though a disk that cannot
// keep up holds the writes back to its pace.
constexpr unsigned long long kWritebackStep = 8ull * 1024 * 1024;

// Starts writing back the steps that the last write completed. Only a head
// start: when it fails, the sync that makes the file durable does it all.
void StartWriteback(int fd, unsigned long long before, unsigned long long after)
{
    const unsigned long long from = before / kWritebackStep * kWritebackStep;
    const unsigned long long to = after / kWritebackStep * kWritebackStep;
    if (to > from)
        ::sync_file_range(fd, static_cast<off64_t>(from), static_cast<off64_t>(to - from), SYNC_FILE_RANGE_WRITE);
}

}  // namespace

CFile::CFile() : handle_(-1) {}

CFile::~CFile()
{
    if (handle_ >= 0)
        Close();
}

BOOL CFile::Open(const char* path, UINT flags, CFileException*)
{
    if (handle_ >= 0 || !path) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string native = NativePath(path);
    int openFlags = O_CLOEXEC | ((flags & modeWrite) ? O_WRONLY : O_RDONLY);
    if (flags & modeCreate) {
        openFlags |= O_CREAT | O_EXCL | O_NOFOLLOW;
        ::unlink(native.c_str());
    } else if (flags & modeNoTruncate) {
        openFlags |= O_APPEND | O_NOFOLLOW | O_NONBLOCK;
    }
    const int fd = ::open(native.c_str(), openFlags, 0644);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        SetLastErrorCode(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    handle_ = fd;
    written_ = static_cast<unsigned long long>(status.st_size);
    return TRUE;
}

BOOL CFile::Write(const void* data, UINT count)
{
    if (handle_ < 0) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!WriteAll(Descriptor(handle_), data, count)) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    StartWriteback(Descriptor(handle_), written_, written_ + count);
    written_ += count;
    return TRUE;
}

BOOL CFile::Close()
{
    if (handle_ < 0) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The descriptor is gone whatever close reports, so it is never closed twice.
    const int fd = Descriptor(handle_);
    handle_ = -1;
    if (::close(fd) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CFile::Rename(const char* oldName, const char* newName)
{
    if (!oldName || !newName || ::rename(NativePath(oldName).c_str(), NativePath(newName).c_str()) != 0) {
        SetLastErrorFromErrno(oldName && newName ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}

BOOL CFile::Remove(const char* path)
{
    if (!path || ::unlink(NativePath(path).c_str()) != 0) {
        SetLastErrorFromErrno(path ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}
