// A library preloaded into the program (LD_PRELOAD) that records every call
// changing a file or a directory under one directory: what a power cut
// could lose or keep. Each call is passed on to the C library; only those
// that succeed are recorded, after they return, one line each in the file
// TAVRO_RECORD_TO names (opened for appending, so that one start after
// another adds to one record), for paths under TAVRO_RECORD_UNDER:
//   create PATH          a file made by an open
//   write PATH OFFSET N  followed by the N bytes written
//   truncate PATH SIZE
//   fsync PATH           a file's or a directory's (fdatasync too)
//   syncfs PATH          the whole file system, through PATH
//   rename FROM TO       (renameat2 with RENAME_NOREPLACE as well)
//   link FROM TO
//   unlink PATH
//   mkdir PATH
//   rmdir PATH
// Fields are separated by tabs; the paths the program uses hold none.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

#define REAL(name) static const auto real_##name = real<decltype(&::name)>(#name)

std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

// Open descriptors of recorded paths, by number.
std::map<int, std::string>& descriptors()
{
    static std::map<int, std::string> open;
    return open;
}

const std::string& recordedRoot()
{
    static const std::string root = [] {
        const char* under = getenv("TAVRO_RECORD_UNDER");
        return std::string(under ? under : "");
    }();
    return root;
}

bool isRecorded(const std::string& path)
{
    const std::string& root = recordedRoot();
    return !root.empty() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

// `path` with "//", "/./" and a trailing "/" taken out.
std::string plain(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        at = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string absolute(int directory, const char* path)
{
    if (path[0] == '/')
        return plain(path);
    std::string base;
    if (directory == AT_FDCWD) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            return "";
        base = cwd;
    } else {
        const auto found = descriptors().find(directory);
        if (found == descriptors().end())
            return "";
        base = found->second;
    }
    return plain(base + "/" + path);
}

void append(const std::string& line, const void* bytes = nullptr, size_t count = 0)
{
    REAL(write);
    REAL(open);
    static const int record = [] {
        const char* to = getenv("TAVRO_RECORD_TO");
        return to ? real_open(to, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    }();
    if (record < 0)
        return;
    std::string entry = line + "\n";
    entry.append(static_cast<const char*>(bytes), count);
    const char* next = entry.data();
    size_t left = entry.size();
    while (left > 0) {
        const ssize_t written = real_write(record, next, left);
        if (written <= 0)
            return;
        next += written;
        left -= static_cast<size_t>(written);
    }
}

void recordPath(const char* operation, const std::string& path)
{
    if (isRecorded(path))
        append(std::string(operation) + "\t" + path);
}

void recordPair(const char* operation, const std::string& from, const std::string& to)
{
    if (isRecorded(from) || isRecorded(to))
        append(std::string(operation) + "\t" + from + "\t" + to);
}

// Descriptors open on a renamed path, or under it, follow it.
void followRename(const std::string& from, const std::string& to)
{
    for (auto& [fd, path] : descriptors())
        if (path == from || path.compare(0, from.size() + 1, from + "/") == 0)
            path = to + path.substr(from.size());
}

int opened(int directory, const char* path, int flags, mode_t mode)
{
    REAL(openat);
    const std::string full = absolute(directory, path);
    struct stat before {};
    const bool existed = full.empty() ? true : ::lstat(full.c_str(), &before) == 0;
    const int fd = real_openat(directory, path, flags, mode);
    if (fd < 0 || !isRecorded(full))
        return fd;
    descriptors()[fd] = full;
    if (!existed && (flags & O_CREAT))
        recordPath("create", full);
    else if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY && S_ISREG(before.st_mode) && before.st_size > 0)
        append("truncate\t" + full + "\t0");
    return fd;
}

mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | __O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

void recordSync(int fd, const char* operation)
{
    const auto found = descriptors().find(fd);
    if (found != descriptors().end())
        append(std::string(operation) + "\t" + found->second);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> guard(lock());
    return opened(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> guard(lock());
    return opened(directory, path, flags, mode);
}

// The same calls under their large-file names.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int directory, const char* path, int flags, ...) __attribute__((alias("openat")));

int close(int fd)
{
    REAL(close);
    {
        std::lock_guard<std::mutex> guard(lock());
        descriptors().erase(fd);
    }
    return real_close(fd);
}

ssize_t write(int fd, const void* data, size_t count)
{
    REAL(write);
    std::unique_lock<std::mutex> guard(lock());
    const auto found = descriptors().find(fd);
    if (found == descriptors().end()) {
        guard.unlock();
        return real_write(fd, data, count);
    }
    off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (fcntl(fd, F_GETFL) & O_APPEND) {
        struct stat status {};
        offset = ::fstat(fd, &status) == 0 ? status.st_size : offset;
    }
    const ssize_t written = real_write(fd, data, count);
    if (written > 0)
        append("write\t" + found->second + "\t" + std::to_string(offset) + "\t" + std::to_string(written), data,
               static_cast<size_t>(written));
    return written;
}

int ftruncate(int fd, off_t size)
{
    REAL(ftruncate);
    std::lock_guard<std::mutex> guard(lock());
    const int result = real_ftruncate(fd, size);
    const auto found = descriptors().find(fd);
    if (result == 0 && found != descriptors().end())
        append("truncate\t" + found->second + "\t" + std::to_string(size));
    return result;
}

int fsync(int fd)
{
    REAL(fsync);
    const int result = real_fsync(fd);
    std::lock_guard<std::mutex> guard(lock());
    if (result == 0)
        recordSync(fd, "fsync");
    return result;
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    const int result = real_fdatasync(fd);
    std::lock_guard<std::mutex> guard(lock());
    if (result == 0)
        recordSync(fd, "fsync");
    return result;
}

int syncfs(int fd)
{
    REAL(syncfs);
    const int result = real_syncfs(fd);
    std::lock_guard<std::mutex> guard(lock());
    if (result == 0)
        recordSync(fd, "syncfs");
    return result;
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags)
{
    REAL(renameat2);
    std::lock_guard<std::mutex> guard(lock());
    const std::string source = absolute(fromDirectory, from);
    const std::string target = absolute(toDirectory, to);
    const int result = real_renameat2(fromDirectory, from, toDirectory, to, flags);
    if (result == 0) {
        recordPair("rename", source, target);
        followRename(source, target);
    }
    return result;
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to)
{
    return renameat2(fromDirectory, from, toDirectory, to, 0);
}

int rename(const char* from, const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags)
{
    REAL(linkat);
    std::lock_guard<std::mutex> guard(lock());
    const int result = real_linkat(fromDirectory, from, toDirectory, to, flags);
    if (result == 0)
        recordPair("link", absolute(fromDirectory, from), absolute(toDirectory, to));
    return result;
}

int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int unlinkat(int directory, const char* path, int flags)
{
    REAL(unlinkat);
    std::lock_guard<std::mutex> guard(lock());
    const std::string full = absolute(directory, path);
    const int result = real_unlinkat(directory, path, flags);
    if (result == 0)
        recordPath((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", full);
    return result;
}

int unlink(const char* path) { return unlinkat(AT_FDCWD, path, 0); }

int rmdir(const char* path) { return unlinkat(AT_FDCWD, path, AT_REMOVEDIR); }

// The C library's remove calls its own unlink and rmdir, past these.
int remove(const char* path)
{
    struct stat status {};
    if (::lstat(path, &status) == 0 && S_ISDIR(status.st_mode))
        return rmdir(path);
    return unlink(path);
}

int mkdirat(int directory, const char* path, mode_t mode)
{
    REAL(mkdirat);
    std::lock_guard<std::mutex> guard(lock());
    const int result = real_mkdirat(directory, path, mode);
    if (result == 0)
        recordPath("mkdir", absolute(directory, path));
    return result;
}

int mkdir(const char* path, mode_t mode) { return mkdirat(AT_FDCWD, path, mode); }

// The C library's mkdtemp calls its own mkdir, past these.
char* mkdtemp(char* pattern)
{
    REAL(mkdtemp);
    std::lock_guard<std::mutex> guard(lock());
    char* made = real_mkdtemp(pattern);
    if (made)
        recordPath("mkdir", absolute(AT_FDCWD, made));
    return made;
}

}  // extern "C"
