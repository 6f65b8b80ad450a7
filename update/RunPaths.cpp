#include "RunPaths.h"

#include "InstallPaths.h"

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
    return PathInDirectory(installDirectory, "TAVROSetUp.exe");
}

bool IsUsableTempDirectory(const CString& tempDirectory)
{
    if (!IsAbsolutePath(tempDirectory))
        return false;
    const char last = tempDirectory[tempDirectory.GetLength() - 1];
    return last == '\\' || last == '/';
}
