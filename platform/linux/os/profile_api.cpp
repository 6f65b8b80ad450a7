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
#include "profile_file.h"
#include "win32_api.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

std::optional<std::string> ReadValue(LPCSTR section, LPCSTR key, LPCSTR file)
{
    if (!section || !key || !file)
        return std::nullopt;
    const std::shared_ptr<const ProfileText> text = CurrentProfileText(NativePath(file));
    if (!text)
        return std::nullopt;
    const std::optional<std::string_view> value = text->Value(section, key);
    if (!value)
        return std::nullopt;
    return std::string(*value);
}

// Windows cuts trailing blanks off the default, as it does off stored values.
std::string DefaultText(LPCSTR defaultText)
{
    std::string text = defaultText ? defaultText : "";
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// Windows' reading of a number: white space, a sign, then decimal digits
// or "0x" and hex digits, up to the first other character, in 32 bits.
UINT ParseProfileInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size, LPCSTR file)
{
    if (!out || size == 0)
        return 0;
    const std::optional<std::string> value = ReadValue(section, key, file);
    const std::string text = value ? *value : DefaultText(defaultText);
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<DWORD>(count);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file)
{
    const std::optional<std::string> value = ReadValue(section, key, file);
    if (!value || value->empty())
        return static_cast<UINT>(defaultValue);
    return ParseProfileInteger(*value);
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
