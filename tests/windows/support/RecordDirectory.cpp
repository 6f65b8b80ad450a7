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

// The program's own files there: the record, the journals, the manifests,
// the places in line.
void removeProgramFiles(const RecordDirectory& directory)
{
    for (const char* name : {"TAVROUpdate.ini", "TAVROUpdate.journal", "TAVROUpdate.journal.new",
                             "TAVROUpdate.journal.rejected", "TAVROUpdate.manifest", "TAVROUpdate.manifest.new"})
        DeleteFileA((directory / name).c_str());
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory / "TAVROUpdate.place-*").c_str(), &found);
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
