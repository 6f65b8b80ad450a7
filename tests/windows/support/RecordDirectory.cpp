#include "RecordDirectory.h"

#include <windows.h>

namespace testsupport {

namespace {

std::string windowsDirectory()
{
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    return directory;
}

// The program's own files there: the record, the log, each install
// directory's journals and new manifest, the manifest.
void removeProgramFiles(const RecordDirectory& directory)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory / "TAVROUpdate*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
        DeleteFileA((directory / found.cFileName).c_str());
    while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

RecordDirectory::RecordDirectory() : path_(windowsDirectory()) { removeProgramFiles(*this); }

RecordDirectory::~RecordDirectory() { removeProgramFiles(*this); }

}  // namespace testsupport
