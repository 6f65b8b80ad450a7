// The directory functions. The Windows directory, where the program keeps
// its record, becomes the user's configuration directory of the XDG base
// directory rules; the temporary directory is $TMPDIR or /tmp.
#include "last_error.h"
#include "native_path.h"
#include "win32_api.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An environment variable that holds an absolute path; the XDG rules say
// to ignore a relative one, and a relative temporary directory would be
// resolved against whatever directory is current at the time.
std::string AbsolutePathFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && IsAbsoluteNativePath(value) ? value : "";
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeDirectory()
{
    std::string home = AbsolutePathFromEnvironment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        IsAbsoluteNativePath(found->pw_dir))
        return found->pw_dir;
    return "";
}

// The Win32 convention for a path into a caller's buffer: the length
// without the terminating zero when it fits, else the size needed with
// it, and then the buffer is left alone.
DWORD CopyPathOut(const std::string& path, LPSTR out, DWORD size)
{
    if (path.size() + 1 > size || !out)
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(out, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

}  // namespace

UINT GetWindowsDirectoryA(LPSTR out, UINT size)
{
    std::string directory = AbsolutePathFromEnvironment("XDG_CONFIG_HOME");
    if (directory.empty()) {
        const std::string home = HomeDirectory();
        if (home.empty()) {
            SetLastErrorCode(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        directory = WithoutTrailingSlashes(home) + (home == "/" ? ".config" : "/.config");
    }
    return CopyPathOut(WithoutTrailingSlashes(directory), out, size);
}

DWORD GetTempPathA(DWORD size, LPSTR out)
{
    std::string directory = AbsolutePathFromEnvironment("TMPDIR");
    if (directory.empty())
        directory = "/tmp";
    directory = WithoutTrailingSlashes(directory);
    if (directory != "/")
        directory += '/';
    return CopyPathOut(directory, out, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR out)
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            SetLastErrorFromErrno(errno);
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
    return CopyPathOut(buffer.data(), out, size);
}

DWORD GetModuleFileNameA(HINSTANCE module, LPSTR out, DWORD size)
{
    std::vector<char> buffer(4096);
    const ssize_t length = module == nullptr ? ::readlink("/proc/self/exe", buffer.data(), buffer.size()) : -1;
    if (length < 0 || static_cast<size_t>(length) >= buffer.size()) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string path(buffer.data(), static_cast<size_t>(length));
    return path.size() + 1 > size ? 0 : CopyPathOut(path, out, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (!path || ::chdir(NativePath(path).c_str()) != 0) {
        SetLastErrorFromErrno(path ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    if (!path) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (::mkdir(NativePath(path).c_str(), 0777) != 0) {
        // What is missing here is a directory on the way, as Windows reports it.
        SetLastErrorCode(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    struct stat status {};
    if (!path || ::stat(NativePath(path).c_str(), &status) != 0) {
        SetLastErrorFromErrno(path ? errno : EINVAL);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
