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
    // A key that reads as anything but the default given is present; one
    // that reads as the default is present only when it still reads so with
    // another default. Most keys asked for are present: one read.
    char first[4] = {};
    GetPrivateProfileStringA(section, key, "\x01", first, sizeof first, file);
    if (CString(first) != "\x01")
        return true;
    char second[4] = {};
    GetPrivateProfileStringA(section, key, "\x02", second, sizeof second, file);
    return CString(second) == "\x01";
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
