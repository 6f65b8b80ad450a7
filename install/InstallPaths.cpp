#include "InstallPaths.h"

#include "InstallableName.h"

namespace {

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }
bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

}  // namespace

CString PathInDirectory(const CString& directory, const CString& name)
{
    const int length = directory.GetLength();
    const bool endsWithSeparator = length > 0 && isSeparator(directory[length - 1]);
    return directory + (endsWithSeparator ? "" : "\\") + name;
}

CString NewCopyPath(const CString& target) { return target + kNewCopySuffix; }

CString BackupPath(const CString& target) { return target + kBackupSuffix; }

bool IsBackupPath(const CString& path) { return IsBackupName(path.str()); }

bool IsAbsolutePath(const CString& path)
{
    if (path.GetLength() >= 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        return true;
    return path.GetLength() >= 1 && isSeparator(path[0]);
}
