// Where an installation puts each file: the target in the install directory,
// and beside it, under names of the installation's own, the new copy before
// it is switched in and the old file after it has been moved aside.
#pragma once

#include "framework.h"

// The longest path the Windows file functions take.
constexpr int kLongestPath = MAX_PATH - 1;

// `name` in `directory`, which ends with a separator only when it is a root.
CString PathInDirectory(const CString& directory, const CString& name);
CString NewCopyPath(const CString& target);
CString BackupPath(const CString& target);
// Whether `name` ends as the installation's own names do (in any letter
// case). Such a file is never installed: its name would meet another file's
// new copy or backup.
bool IsInstallationName(const CString& name);
bool IsBackupPath(const CString& path);

// A name that stays directly inside a directory on every system: not empty,
// not "." or "..", without a separator, a drive colon or a control byte.
bool IsPlainFileName(const CString& name);
// "C:\...", "\\server\share\...", or "/..." on systems without drives.
bool IsAbsolutePath(const CString& path);
