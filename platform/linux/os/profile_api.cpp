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

std::shared_ptr<const ProfileText> TextOf(LPCSTR file)
{
    return file ? CurrentProfileText(NativePath(file)) : nullptr;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size, LPCSTR file)
{
    if (!out || size == 0)
        return 0;
    const std::shared_ptr<const ProfileText> text = section && key ? TextOf(file) : nullptr;
    const std::string read = ReadProfileString(text.get(), section ? section : "", key ? key : "", defaultText, size);
    std::memcpy(out, read.data(), read.size());
    out[read.size()] = '\0';
    return static_cast<DWORD>(read.size());
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file)
{
    const std::shared_ptr<const ProfileText> text = section && key ? TextOf(file) : nullptr;
    return ReadProfileInt(text.get(), section ? section : "", key ? key : "", defaultValue);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    if (!section || !file || (key && value && !ProfileText::CanStore(section, key, value))) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = NativePath(file);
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
