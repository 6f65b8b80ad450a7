#include "RunPaths.h"

#include "InstallPaths.h"

CString InstallDirectory()
{
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return CString(buffer);
}

CString UpdateListPath(const CString& workDirectory)
{
    CString path;
    path.Format("%s%s", workDirectory.GetString(), "TemUpLst.ini");
    return path;
}

CString StagingDirectory(const CString& workDirectory) { return workDirectory + "upTemp\\"; }

CString WithoutTrailingSeparator(const CString& directory) { return directory.Mid(0, directory.GetLength() - 1); }

CString RunLogPath(const CString& tempDirectory) { return tempDirectory + "TAVROUpdate.log"; }

CString SetupProgramPath(const CString& installDirectory)
{
    return PathInDirectory(installDirectory, "TAVROSetUp.exe");
}

bool IsUsableTempDirectory(const CString& tempDirectory)
{
    if (!IsAbsolutePath(tempDirectory))
        return false;
    const char last = tempDirectory[tempDirectory.GetLength() - 1];
    return last == '\\' || last == '/';
}
