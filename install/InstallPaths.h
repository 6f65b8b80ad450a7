// Where an installation puts each file: the target in the install directory,
// and beside it, under names of the installation's own (InstallableName.h),
// the new copy before it is switched in and the old file after it has been
// moved aside.
#pragma once

#include "framework.h"

// The longest path the Windows file functions take.
constexpr int kLongestPath = MAX_PATH - 1;

// `name` in `directory`, which ends with a separator only when it is a root.
CString PathInDirectory(const CString& directory, const CString& name);
CString NewCopyPath(const CString& target);
CString BackupPath(const CString& target);
bool IsBackupPath(const CString& path);
// The directory `path` is in: all before its last separator, or the root.
CString DirectoryOf(const CString& path);

// "C:\...", "\\server\share\...", or "/..." on systems without drives.
bool IsAbsolutePath(const CString& path);
// Whether `path` is a directory that an installation and its recovery may
// work in: absolute and written plainly (no empty, "." or ".." segment, no
// separator at the end but a root's), and every directory on the way there,
// itself included, a directory and no link or reparse point, so that the
// path names the same directory whatever is renamed above it.
bool IsPlainDirectoryPath(const CString& path);
