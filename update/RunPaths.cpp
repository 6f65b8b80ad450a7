/*
 * Builds the run's paths, mostly by plain concatenation, so a working or temporary directory must
 * arrive ending in a separator. IsUsableTempDirectory tests the temporary one for that and has to
 * pass before the rest is built on it.
 */
#include "RunPaths.h"

#include "InstallPaths.h"
#include "PrivateDirectory.h"
#include "VersionRecord.h"

namespace {

const char kRunLogName[] = "TAVROUpdate.log";

}  // namespace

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

// Drops the last character unseen, so the argument must end in a separator: "C:\Temp\" gives
// "C:\Temp".
CString WithoutTrailingSeparator(const CString& directory) { return directory.Mid(0, directory.GetLength() - 1); }

CString RunLogPath(const CString& tempDirectory)
{
    if (private_directory::IsOwn(WithoutTrailingSeparator(tempDirectory)))
        return tempDirectory + kRunLogName;
    return BesideVersionRecord(kRunLogName);
}

const char kSetupProgramName[] = "TAVROSetUp.exe";

CString RunningProgramName()
{
    char buffer[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, buffer, MAX_PATH) == 0)
        return CString();
    const CString path(buffer);
    // Walks back to just after the last separator of either kind; with none, start reaches 0 and
    // the whole text is the name.
    int start = path.GetLength();
    while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/')
        --start;
    return path.Mid(start);
}

CString SetupProgramPath(const CString& installDirectory)
{
    return PathInDirectory(installDirectory, kSetupProgramName);
}

bool IsUsableTempDirectory(const CString& tempDirectory)
{
    if (!IsAbsolutePath(tempDirectory))
        return false;
    // An absolute path is not empty, so this index is valid.
    const char last = tempDirectory[tempDirectory.GetLength() - 1];
    return last == '\\' || last == '/';
}
