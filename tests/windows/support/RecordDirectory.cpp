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

}  // namespace

RecordDirectory::RecordDirectory() : path_(windowsDirectory()) { DeleteFileA((*this / "TAVROUpdate.ini").c_str()); }

RecordDirectory::~RecordDirectory() { DeleteFileA((*this / "TAVROUpdate.ini").c_str()); }

}  // namespace testsupport
