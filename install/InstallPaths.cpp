/*
 * Builds the paths an installation uses and judges paths by their text and, in
 * IsPlainDirectoryPath, also by what is on disk. rootLength underlies DirectoryOf, IsAbsolutePath
 * and IsPlainDirectoryPath: it marks the leading part that must not be cut or split into segments.
 * Both kinds of slash count as separators.
 */
#include "InstallPaths.h"

#include <string_view>

#include "DurableFiles.h"
#include "InstallableName.h"

namespace {

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }
bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// The length of the root `path` starts with: "C:\", "\\server\share\" or
// "/"; 0 when it is not absolute.
size_t rootLength(std::string_view path)
{
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        return 3;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        size_t at = 2;
        // Server and share must both be non-empty: "\\server\share\dir" gives 15, which includes
        // the separator after the share, while "\\server\" gives 0.
        for (int segment = 0; segment < 2; ++segment) {
            const size_t start = at;
            while (at < path.size() && !isSeparator(path[at]))
                ++at;
            if (at == start)
                return 0;
            if (at < path.size())
                ++at;
        }
        return at;
    }
    return !path.empty() && isSeparator(path[0]) ? 1 : 0;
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

bool IsBackupPath(const CString& path) { return IsBackupName(path.str()); }

CString DirectoryOf(const CString& path)
{
    const std::string& text = path.str();
    const size_t root = rootLength(text);
    size_t end = text.size();
    // For "C:\a\b.dll" this stops at 5 and the separator is then dropped, leaving "C:\a". For
    // "C:\b.dll" it stops at the root's length, 3, and the root keeps its separator.
    while (end > root && !isSeparator(text[end - 1]))
        --end;
    if (end > root)
        --end;
    return CString(text.substr(0, end).c_str());
}

bool IsAbsolutePath(const CString& path) { return rootLength(path.str()) > 0; }

bool IsPlainDirectoryPath(const CString& path)
{
    const std::string& text = path.str();
    const size_t root = rootLength(text);
    if (root == 0)
        return false;
    // A bare root has no segments, and the loop below would refuse it for an empty one.
    if (root == text.size())
        return durable::KindOf(path) == durable::PathKind::Directory;
    // The `<=` gives a trailing separator a pass of its own: in "C:\a\" the second pass starts at
    // 5, the text's size, and its empty segment is refused.
    for (size_t start = root; start <= text.size();) {
        size_t end = start;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string_view segment = std::string_view(text).substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (durable::KindOf(CString(text.substr(0, end).c_str())) != durable::PathKind::Directory)
            return false;
        start = end + 1;
    }
    return true;
}
