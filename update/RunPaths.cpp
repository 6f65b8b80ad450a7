#include "RunPaths.h"

namespace {

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }

bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// "C:\...", "\\server\share\...", or "/..." on systems without drives.
bool isAbsolute(const CString& path)
{
    if (path.GetLength() >= 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        return true;
    return path.GetLength() >= 1 && isSeparator(path[0]);
}

bool hasParentStep(const CString& path)
{
    const std::string& text = path.str();
    for (size_t at = text.find(".."); at != std::string::npos; at = text.find("..", at + 1)) {
        const bool startsPart = at == 0 || isSeparator(text[at - 1]);
        const bool endsPart = at + 2 == text.size() || isSeparator(text[at + 2]);
        if (startsPart && endsPart)
            return true;
    }
    return false;
}

}  // namespace

CString UpdateListPath(const CString& tempDirectory)
{
    CString path;
    path.Format("%s%s", tempDirectory.GetString(), "TemUpLst.ini");
    return path;
}

CString StagingDirectory(const CString& tempDirectory) { return tempDirectory + "upTemp\\"; }

CString StagingDirectoryName(const CString& tempDirectory) { return tempDirectory + "upTemp"; }

bool IsUsableTempDirectory(const CString& tempDirectory)
{
    return isAbsolute(tempDirectory) && isSeparator(tempDirectory[tempDirectory.GetLength() - 1]) &&
           !hasParentStep(tempDirectory);
}
