// CFile on Windows: handle_ holds the file's HANDLE, INVALID_HANDLE_VALUE
// while closed.
#include "CFile.h"

namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

const intptr_t kClosed = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

}  // namespace

CFile::CFile() : handle_(kClosed) {}

CFile::~CFile()
{
    if (handle_ != kClosed)
        Close();
}

BOOL CFile::Open(const char* path, UINT flags, CFileException*)
{
    if (handle_ != kClosed || path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD access = (flags & modeWrite) ? GENERIC_WRITE : GENERIC_READ;
    // DeleteFileA removes a link itself; CREATE_NEW fails on any name
    // that stands, a link's among them.
    if (flags & modeCreate)
        DeleteFileA(path);
    const DWORD disposition = (flags & modeCreate) ? CREATE_NEW : OPEN_EXISTING;
    // A reparse point is opened itself, not followed, and then refused.
    const DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((flags & modeCreate) ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Shared for reading only: a download's check reads what is stored
    // while the file grows (FileView); no one else may write it.
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BY_HANDLE_FILE_INFORMATION information = {};
    const LARGE_INTEGER none = {};
    if (!GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        ((flags & modeNoTruncate) && !(flags & modeCreate) && !SetFilePointerEx(file, none, nullptr, FILE_END))) {
        CloseHandle(file);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return TRUE;
}

BOOL CFile::Write(const void* data, UINT count)
{
    if (handle_ == kClosed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* next = static_cast<const char*>(data);
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(Handle(handle_), next, count, &written, nullptr))
            return FALSE;
        next += written;
        count -= written;
    }
    return TRUE;
}

BOOL CFile::Close()
{
    if (handle_ == kClosed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The handle is gone whatever CloseHandle reports, so it is never closed twice.
    HANDLE file = Handle(handle_);
    handle_ = kClosed;
    return CloseHandle(file);
}

BOOL CFile::Rename(const char* oldName, const char* newName)
{
    if (oldName == nullptr || newName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return MoveFileExA(oldName, newName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL CFile::Remove(const char* path)
{
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return DeleteFileA(path);
}
