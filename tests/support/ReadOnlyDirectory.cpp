#include "ReadOnlyDirectory.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

ReadOnlyDirectory::ReadOnlyDirectory(const std::string& directory) : directory_(directory)
{
    if (::geteuid() != 0) {
        made_ = ::chmod(directory.c_str(), 0555) == 0;
        if (!made_)
            failure_ = std::string("cannot take write permission away: ") + std::strerror(errno);
        return;
    }
    mounted_ = ::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) == 0;
    made_ = mounted_ &&
            ::mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!made_)
        failure_ = std::string("cannot mount the directory read-only: ") + std::strerror(errno);
}

ReadOnlyDirectory::~ReadOnlyDirectory()
{
    if (mounted_)
        ::umount2(directory_.c_str(), MNT_DETACH);
    else if (made_)
        ::chmod(directory_.c_str(), 0755);
}

}  // namespace testsupport
