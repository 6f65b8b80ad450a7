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

}  // namespace

CString UpdateListPath(const CString& tempDirectory)
{
    CString path;
    path.Format("%s%s", tempDirectory.GetString(), "TemUpLst.ini");
    return path;
}

CString StagingDirectory(const CString& tempDirectory) { return tempDirectory + "upTemp\\"; }

CString StagingDirectoryName(const CString& tempDirectory) { return tempDirectory + "upTemp"; }

CString SetupProgramPath(const CString& installDirectory)
{
    const int length = installDirectory.GetLength();
    const bool endsWithSeparator = length > 0 && isSeparator(installDirectory[length - 1]);
    return installDirectory + (endsWithSeparator ? "" : "\\") + "TAVROSetUp.exe";
}

bool IsUsableTempDirectory(const CString& tempDirectory)
{
    return isAbsolute(tempDirectory) && isSeparator(tempDirectory[tempDirectory.GetLength() - 1]);
}
