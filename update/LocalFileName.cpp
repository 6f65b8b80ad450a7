#include "LocalFileName.h"

#include <cstring>

CString LocalFileName(const CString& url)
{
    const int lastSlash = url.ReverseFind('/');
    return url.Right(url.GetLength() - lastSlash - 1);
}

bool IsStageableName(const CString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        if (ch < 0x20 || std::strchr("\\<>:\"|?*", ch) != nullptr)
            return false;
    }
    return true;
}
