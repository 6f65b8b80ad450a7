#include "ProfileAccess.h"

namespace {

const char section[] = "Version";

// The default a read is given to tell a missing key. A key that still reads
// as it is present only when it reads the same with another default: any
// key reads as its own value whatever the default, so most keys take one
// read.
const char kAbsent[] = "\x01";

bool readsAsAbsentWithAnotherDefault(const CString& file, const char* key)
{
    char other[4] = {};
    GetPrivateProfileStringA(section, key, "\x02", other, sizeof other, file);
    return CString(other) == kAbsent;
}

}  // namespace

CString ReadVersionKey(const CString& file, const char* key, const char* defaultText)
{
    char buffer[MAX_PATH] = {};
    GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof buffer, file);
    return CString(buffer);
}

int ReadVersionKeyInt(const CString& file, const char* key, int defaultValue)
{
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, file));
}

bool HasVersionKey(const CString& file, const char* key)
{
    char first[4] = {};
    GetPrivateProfileStringA(section, key, kAbsent, first, sizeof first, file);
    return CString(first) != kAbsent || readsAsAbsentWithAnotherDefault(file, key);
}

std::optional<CString> ReadOptionalVersionKey(const CString& file, const char* key)
{
    const CString value = ReadVersionKey(file, key, kAbsent);
    if (value == kAbsent && !readsAsAbsentWithAnotherDefault(file, key))
        return std::nullopt;
    return value;
}

KeyText ReadWholeVersionKey(const CString& file, const char* key, CString& value)
{
    // One byte more than a read keeps tells a text that was cut.
    char buffer[MAX_PATH + 1] = {};
    GetPrivateProfileStringA(section, key, kAbsent, buffer, sizeof buffer, file);
    value = CString(buffer);
    if (value.GetLength() >= MAX_PATH)
        return KeyText::TooLong;
    if (value == kAbsent && !readsAsAbsentWithAnotherDefault(file, key))
        return KeyText::Missing;
    return KeyText::Read;
}

BOOL WriteVersionKey(const CString& file, const char* key, const char* value)
{
    return WritePrivateProfileStringA(section, key, value, file);
}
