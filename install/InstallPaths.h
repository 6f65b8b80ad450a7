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

// "C:\...", "\\server\share\...", or "/..." on systems without drives.
bool IsAbsolutePath(const CString& path);
