/*
 * Makes, checks and lists directories meant for the current user alone, converting each path just
 * before the system call. Both makers record a failure as the thread's last error.
 */
#include "PrivateDirectory.h"

#include "last_error.h"
#include "native_path.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace private_directory {

bool Make(const CString& path)
{
    if (::mkdir(NativePath(path).c_str(), 0700) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

CString MakeNew(const CString& parent, const char* prefix)
{
    // The parent is joined as it stands, so it must already end in a separator.
    const CString name = CString(prefix) + "XXXXXX";
    std::string path = NativePath(parent + name);
    // mkdtemp makes the directory with mode 0700, or nothing.
    if (!::mkdtemp(path.data())) {
        SetLastErrorFromErrno(errno);
        return CString();
    }
    // mkdtemp filled in the six X's in place; the tail of name's length is the new name, put
    // behind the parent as the caller spelled it.
    return parent + CString(path.c_str() + path.size() - name.GetLength()) + "\\";
}

bool IsOwn(const CString& path)
{
    // lstat does not follow a symbolic link, so a link to a directory fails. Mode 0700 passes;
    // 0750 leaves 050 under the mask and fails.
    struct stat status {};
    return ::lstat(NativePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

std::vector<CString> NamesStartingWith(const CString& directory, const char* prefix)
{
    std::vector<CString> names;
    DIR* entries = ::opendir(NativePath(directory).c_str());
    if (!entries)
        return names;
    const std::string start(prefix);
    while (const dirent* entry = ::readdir(entries))
        if (std::string(entry->d_name).compare(0, start.size(), start) == 0)
            names.emplace_back(entry->d_name);
    ::closedir(entries);
    return names;
}

}  // namespace private_directory
