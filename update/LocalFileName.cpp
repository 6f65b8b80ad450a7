/*
 * Cuts a file name out of a URL and judges whether it can be staged. LocalFileName returns
 * whatever follows the last slash, even nothing, so its result needs IsStageableName before a path
 * is built on it.
 */
#include "LocalFileName.h"

#include <cstring>

#include "InstallPaths.h"

namespace {

std::string upperAscii(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// Windows takes the part before the first dot, less the spaces that end it.
bool isDeviceName(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    // "nul .txt" is cut to "nul " and then "nul"; for a base of spaces alone, npos + 1 wraps to 0
    // and everything is erased.
    base.erase(base.find_last_not_of(' ') + 1);
    base = upperAscii(base);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == device)
            return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

}  // namespace

CString LocalFileName(const CString& url)
{
    // Without a slash this is -1, and the whole text is the name.
    const int lastSlash = url.ReverseFind('/');
    return url.Right(url.GetLength() - lastSlash - 1);
}

bool IsStageableName(const CString& name)
{
    if (!IsPlainFileName(name))
        return false;
    const std::string& text = name.str();
    if (text.back() == '.' || text.back() == ' ' || isDeviceName(text))
        return false;
    return text.find_first_of("<>\"|?*") == std::string::npos;
}
