// GetPrivateProfileStringA, GetPrivateProfileIntA and
// WritePrivateProfileStringA over ProfileText. Each call reads the file
// afresh; a write replaces the whole file in one step.
#include "atomic_replace.h"
#include "fd_io.h"
#include "last_error.h"
#include "native_path.h"
#include "profile_file.h"
#include "win32_api.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileContents {
    std::string bytes;
    std::optional<mode_t> mode;  // empty when the file does not exist yet
};

// The whole file; a missing file reads as empty. False with errno set when
// the file exists but cannot be read, so that a write never replaces a
// file it could not see.
bool ReadWholeFile(const std::string& path, FileContents& contents)
{
    contents = FileContents{};
    // O_NONBLOCK keeps a FIFO at this path from blocking the open.
    const ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    contents.mode = status.st_mode & 07777;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            contents.bytes.append(buffer, static_cast<size_t>(count));
    }
}

std::optional<std::string> ReadValue(LPCSTR section, LPCSTR key, LPCSTR file)
{
    if (!section || !key || !file)
        return std::nullopt;
    FileContents contents;
    if (!ReadWholeFile(NativePath(file), contents))
        return std::nullopt;
    return ProfileText::Lookup(contents.bytes, section, key);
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
    FileContents contents;
    if (!ReadWholeFile(path, contents)) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    ProfileText text(contents.bytes);
    if (!key) {
        if (!text.RemoveSection(section))
            return TRUE;
    } else if (!value) {
        if (!text.RemoveKey(section, key))
            return TRUE;
    } else {
        text.Set(section, key, value);
    }
    const std::string bytes = text.Bytes();
    const bool replaced = ReplaceFileAtomically(path, contents.mode,
                                                [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
    if (!replaced) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
