#include "VersionRecord.h"

#include "ProfileAccess.h"

const char kInitialVersion[] = "2.0.0.0";

CString VersionRecordPath()
{
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    return CString(directory) + "\\TAVROUpdate.ini";
}

CString SeedVersionRecord()
{
    const CString path = VersionRecordPath();
    const CString version = ReadVersionKey(path, "Ver", kInitialVersion);
    if (version == kInitialVersion) {
        WriteVersionKey(path, "Ver", kInitialVersion);
        WriteVersionKey(path, "Author", "TAVRO");
    }
    return version;
}

CString ReadInstalledVersion() { return ReadVersionKey(VersionRecordPath(), "Ver", kInitialVersion); }

BOOL WriteInstalledVersion(CString version) { return WriteVersionKey(VersionRecordPath(), "Ver", version); }
