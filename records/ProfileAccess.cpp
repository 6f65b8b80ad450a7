#include "ProfileAccess.h"

namespace {
const char section[] = "Version";
}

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
    // No value can be both of these defaults, so a key that reads as either
    // one is present.
    char first[4] = {};
    char second[4] = {};
    GetPrivateProfileStringA(section, key, "\x01", first, sizeof first, file);
    GetPrivateProfileStringA(section, key, "\x02", second, sizeof second, file);
    return CString(first) == CString(second);
}

KeyText ReadWholeVersionKey(const CString& file, const char* key, CString& value)
{
    // One byte more than a read keeps tells a text that was cut.
    char buffer[MAX_PATH + 1] = {};
    const char absent[] = "\x01";
    GetPrivateProfileStringA(section, key, absent, buffer, sizeof buffer, file);
    value = CString(buffer);
    if (value.GetLength() >= MAX_PATH)
        return KeyText::TooLong;
    if (value == absent && !HasVersionKey(file, key))
        return KeyText::Missing;
    return KeyText::Read;
}

BOOL WriteVersionKey(const CString& file, const char* key, const char* value)
{
    return WritePrivateProfileStringA(section, key, value, file);
}
