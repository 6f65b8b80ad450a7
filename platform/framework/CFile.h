// CFile: a file opened for writing. Every file it creates is a new one,
// made by this call: the program's working files may lie in a temporary
// directory that other users write too, where a file of theirs, or a link
// of theirs to a file they cannot write, could wait under the name.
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
        modeNoTruncate = 0x2000,
    };

    CFile();
    ~CFile();  // closes the file if it is still open
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeCreate | modeWrite removes what stands at `path` (a link itself,
    // never what it points to), then creates the file there exclusively,
    // never through a link: it fails when anything else gets there first,
    // or when what stood there cannot be removed (in a directory whose
    // sticky bit keeps another user's file), so that no one else's file is
    // ever opened or written.
    // modeWrite | modeNoTruncate, without modeCreate, opens the plain file
    // that stands at `path`, never through a link, and writes at its end:
    // a file of the program's own, kept in a directory of its own, that a
    // later transfer goes on with.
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
