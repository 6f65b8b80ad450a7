// GetPrivateProfileStringA, GetPrivateProfileIntA and
// WritePrivateProfileStringA over ProfileText. Reads see the file as it is
// on disk at the moment of the call (through the kept text of
// profile_cache.h); a write reads the file afresh and replaces it in one
// step.
#include "atomic_replace.h"
#include "fd_io.h"
#include "last_error.h"
#include "native_path.h"
#include "profile_cache.h"
#include "ProfileText.h"
#include "win32_api.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// The file a call names, as Windows finds it: a name without a directory
// lies in the Windows directory, and no name is "win.ini" there. Nullopt
// when the Windows directory cannot be had.
std::optional<std::string> ProfilePath(LPCSTR file)
{
    const char* const name = file ? file : "win.ini";
    if (std::strpbrk(name, "\\/") != nullptr)
        return NativePath(name);
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return NativePath(windows) + "/" + name;
}

std::shared_ptr<const ProfileText> TextOf(LPCSTR file)
{
    const std::optional<std::string> path = ProfilePath(file);
    return path ? CurrentProfileText(*path) : nullptr;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size, LPCSTR file)
{
    if (!out || size == 0)
        return 0;
    if (!section || !key) {
        out[0] = '\0';
        SetLastErrorCode(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    const std::shared_ptr<const ProfileText> text = TextOf(file);
    const std::string read = ReadProfileString(text.get(), section, key, defaultText, size);
    std::memcpy(out, read.data(), read.size());
    out[read.size()] = '\0';
    return static_cast<DWORD>(read.size());
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file)
{
    if (!section || !key) {
        SetLastErrorCode(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    const std::shared_ptr<const ProfileText> text = TextOf(file);
    return ReadProfileInt(text.get(), section, key, defaultValue);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    if (!section) {
        SetLastErrorCode(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (key && value && !ProfileText::CanStore(section, key, value)) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::optional<std::string> native = ProfilePath(file);
    if (!native) {
        SetLastErrorCode(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string& path = *native;
    ProfileFileContents contents;
    if (!ReadProfileFile(path, contents)) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    const ProfileText text(std::move(contents.bytes));
    const std::optional<std::string> bytes = !key     ? text.WithoutSection(section)
                                             : !value ? text.WithoutKey(section, key)
                                                      : text.WithValue(section, key, value);
    if (!bytes)
        return TRUE;
    const bool replaced = ReplaceFileAtomically(path, contents.mode,
                                                [&](int fd) { return WriteAll(fd, bytes->data(), bytes->size()); });
    if (!replaced) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    ForgetProfileText(path);
    return TRUE;
}
