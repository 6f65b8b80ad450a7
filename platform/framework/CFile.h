// CFile: a file opened for writing.
#pragma once

#include "CString.h"
#include "win32_api.h"

class CFileException;

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,
    };

    CFile();
    ~CFile();  // closes the file if it is still open
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeCreate | modeWrite creates the file, or empties an existing one.
    BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
    // All `count` bytes, or FALSE.
    BOOL Write(const void* data, UINT count);
    BOOL Close();

    // Replaces `newName` with `oldName` in one step: a reader sees either the
    // old file or the whole new one. Both must lie in the same directory.
    static BOOL Rename(const char* oldName, const char* newName);
    static BOOL Remove(const char* path);

private:
    intptr_t handle_;
    unsigned long long written_ = 0;  // bytes written since the file was opened
};
