// SHFileOperationA: copy and delete, without any window.
//
// Sources are absolute paths; the last component may be the wildcard "*.*"
// or "*", which stands for every entry of that directory (an empty match is
// no error, there is just nothing to do). Of the flags only FOF_FILESONLY
// counts: with it a wildcard takes regular files only, without it
// directories too, copied with all they hold. Symbolic links, devices and
// the like are never copied and never followed, so a copy cannot reach
// outside the directory it was given.
//
// A copy goes into the existing directory pTo and replaces files of the
// same name without a question, one after the other, as the shell does;
// directories, copied only without FOF_FILESONLY, follow the files. The
// first failure ends the whole operation, leaving what was copied so far.
//
// The result is 0 on success, otherwise a Win32 error code, or
// DE_INVALIDFILES for a path list that names nothing usable: empty and
// relative paths are refused so that nothing is ever copied or deleted
// relative to the current directory.
#include "last_error.h"
#include "native_path.h"
#include "win32_api.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The shell's own codes for "a path in the source or the destination is
// invalid" and "the destination lies inside the source".
constexpr int DE_INVALIDFILES = 0x7C;
constexpr int DE_DESTSUBTREE = 0x76;

// The paths of a list of zero-terminated strings ended by an empty one.
// Nothing at all, or any path that is not absolute, makes the list unusable.
bool ParsePathList(LPCSTR list, std::vector<std::string>& paths)
{
    paths.clear();
    if (!list)
        return false;
    for (const char* next = list; *next; next += std::strlen(next) + 1) {
        std::string path = NativePath(next);
        if (!IsAbsoluteNativePath(path))
            return false;
        // "dir\" names dir itself.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        paths.push_back(path);
    }
    return !paths.empty();
}

bool IsWildcard(const std::string& name)
{
    return name == "*.*" || name == "*";
}

enum class Kind { Missing, File, Directory, Other };

Kind KindOf(const fs::path& path, std::error_code& error)
{
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory)
            error.clear();
        return Kind::Missing;
    }
    if (fs::is_regular_file(status))
        return Kind::File;
    if (fs::is_directory(status))
        return Kind::Directory;
    return Kind::Other;
}

struct Entry {
    fs::path path;
    Kind kind;
};

// What one source path names: the entries of its directory for a wildcard,
// else the one file or directory. 0, or the error code to return.
int Expand(const std::string& source, bool filesOnly, std::vector<Entry>& entries)
{
    const fs::path path(source);
    std::error_code error;
    if (!IsWildcard(path.filename().string())) {
        const Kind kind = KindOf(path, error);
        if (error)
            return static_cast<int>(Win32ErrorFromErrno(error.value()));
        if (kind == Kind::Missing)
            return ERROR_FILE_NOT_FOUND;
        entries.push_back({path, kind});
        return 0;
    }
    const fs::path directory = path.parent_path();
    if (KindOf(directory, error) != Kind::Directory)
        return error ? static_cast<int>(Win32ErrorFromErrno(error.value())) : ERROR_PATH_NOT_FOUND;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        const Kind kind = KindOf(it->path(), kindError);
        if (kindError)
            return static_cast<int>(Win32ErrorFromErrno(kindError.value()));
        if (kind == Kind::File || (kind == Kind::Directory && !filesOnly))
            entries.push_back({it->path(), kind});
    }
    return error ? static_cast<int>(Win32ErrorFromErrno(error.value())) : 0;
}

int CopyFiles(const std::vector<Entry>& files, const fs::path& targetDirectory)
{
    for (const Entry& file : files) {
        const fs::path target = targetDirectory / file.path.filename();
        // Only a file is replaced: never written through a link.
        std::error_code error;
        const Kind kind = KindOf(target, error);
        if (kind == Kind::Directory || kind == Kind::Other)
            return ERROR_ACCESS_DENIED;
        fs::copy_file(file.path, target, fs::copy_options::overwrite_existing, error);
        if (error)
            return static_cast<int>(Win32ErrorFromErrno(error.value()));
    }
    return 0;
}

// Whether `path` is `directory` or lies below it, once links are resolved.
bool IsWithin(const fs::path& path, const fs::path& directory)
{
    std::error_code error;
    const fs::path resolvedPath = fs::weakly_canonical(path, error);
    const fs::path resolvedDirectory = fs::weakly_canonical(directory, error);
    if (error)
        return false;
    const auto mismatch = std::mismatch(resolvedDirectory.begin(), resolvedDirectory.end(), resolvedPath.begin(),
                                        resolvedPath.end());
    return mismatch.first == resolvedDirectory.end();
}

int CopyEntry(const Entry& entry, const fs::path& targetDirectory)
{
    const fs::path target = targetDirectory / entry.path.filename();
    if (entry.kind == Kind::File)
        return CopyFiles({entry}, targetDirectory);
    if (entry.kind != Kind::Directory)
        return ERROR_ACCESS_DENIED;
    // A directory copied into itself would never end.
    if (IsWithin(targetDirectory, entry.path))
        return DE_DESTSUBTREE;
    if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST)
        return static_cast<int>(Win32ErrorFromErrno(errno));
    std::vector<Entry> children;
    if (const int result = Expand((entry.path / "*").string(), false, children))
        return result;
    for (const Entry& child : children)
        if (const int result = CopyEntry(child, target))
            return result;
    return 0;
}

int Copy(const std::vector<std::string>& sources, LPCSTR to, bool filesOnly)
{
    std::vector<std::string> targets;
    if (!ParsePathList(to, targets))
        return DE_INVALIDFILES;
    std::error_code error;
    const fs::path targetDirectory(targets.front());
    if (!fs::is_directory(targetDirectory, error))
        return ERROR_PATH_NOT_FOUND;
    std::vector<Entry> files;
    std::vector<Entry> directories;
    for (const std::string& source : sources) {
        std::vector<Entry> entries;
        if (const int result = Expand(source, filesOnly, entries))
            return result;
        for (const Entry& entry : entries)
            (entry.kind == Kind::File ? files : directories).push_back(entry);
    }
    if (const int result = CopyFiles(files, targetDirectory))
        return result;
    for (const Entry& entry : directories)
        if (const int result = CopyEntry(entry, targetDirectory))
            return result;
    return 0;
}

int Delete(const std::vector<std::string>& sources, bool filesOnly)
{
    for (const std::string& source : sources) {
        // Nothing may ever ask for the whole file system, or all it holds.
        const fs::path path(source);
        const fs::path named = IsWildcard(path.filename().string()) ? path.parent_path() : path;
        if (named.lexically_normal() == "/")
            return DE_INVALIDFILES;
        std::vector<Entry> entries;
        if (const int result = Expand(source, filesOnly, entries))
            return result;
        for (const Entry& entry : entries) {
            std::error_code error;
            fs::remove_all(entry.path, error);
            if (error)
                return static_cast<int>(Win32ErrorFromErrno(error.value()));
        }
    }
    return 0;
}

}  // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA operation)
{
    if (!operation)
        return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    std::vector<std::string> sources;
    if (!ParsePathList(operation->pFrom, sources))
        return DE_INVALIDFILES;
    const bool filesOnly = (operation->fFlags & FOF_FILESONLY) != 0;
    switch (operation->wFunc) {
    case FO_COPY:
        return Copy(sources, operation->pTo, filesOnly);
    case FO_DELETE:
        return Delete(sources, filesOnly);
    default:
        return ERROR_INVALID_FUNCTION;
    }
}
