#include "ProfileAccess.h"

namespace {

const char section[] = "Version";

}  // namespace

CString ReadVersionKey(const CString& file, const char* key, const char* defaultText)
{
    char buffer[MAX_PATH] = {};
    GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof buffer, file);
    return CString(buffer);
}

BOOL WriteVersionKey(const CString& file, const char* key, const char* value)
{
    return WritePrivateProfileStringA(section, key, value, file);
}
