#include "SmallTmpfs.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

SmallTmpfs::SmallTmpfs(const std::string& directory, int kilobytes) : directory_(directory)
{
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_)
        failure_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs()
{
    if (mounted_)
        ::umount2(directory_.c_str(), MNT_DETACH);
}
