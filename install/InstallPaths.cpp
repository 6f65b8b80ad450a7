#include "InstallPaths.h"

namespace {

const char kNewCopySuffix[] = ".tavro-new";
const char kBackupSuffix[] = ".tavro-old";

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }
bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
char lowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The suffix is ASCII and begins with '.', which is never the second byte
// of a GBK character, so comparing the last bytes is enough.
bool endsWith(const CString& text, const char* suffix)
{
    const std::string& bytes = text.str();
    const std::string tail(suffix);
    if (bytes.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (lowerAscii(bytes[bytes.size() - tail.size() + i]) != tail[i])
            return false;
    return true;
}

}  // namespace

CString PathInDirectory(const CString& directory, const CString& name)
{
    const int length = directory.GetLength();
    const bool endsWithSeparator = length > 0 && isSeparator(directory[length - 1]);
    return directory + (endsWithSeparator ? "" : "\\") + name;
}

CString NewCopyPath(const CString& target) { return target + kNewCopySuffix; }

CString BackupPath(const CString& target) { return target + kBackupSuffix; }

bool IsInstallationName(const CString& name) { return endsWith(name, kNewCopySuffix) || endsWith(name, kBackupSuffix); }

bool IsBackupPath(const CString& path) { return endsWith(path, kBackupSuffix); }

bool IsPlainFileName(const CString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        if (ch < 0x20 || isSeparator(static_cast<char>(ch)) || ch == ':')
            return false;
    }
    return true;
}

bool IsAbsolutePath(const CString& path)
{
    if (path.GetLength() >= 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        return true;
    return path.GetLength() >= 1 && isSeparator(path[0]);
}
