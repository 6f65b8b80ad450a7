/*
 * Looks at the key file's mode before loading the key: 0640 draws a warning about its group, 0644
 * one about every user.
 */
#include "SigningKeyFile.h"

#include <cstdio>
#include <sys/stat.h>

namespace release_server {

update_list::SigningKey OpenSigningKey(const std::string& path)
{
    struct stat status {};
    // A failed stat gives no warning and still goes on to the load.
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        std::fprintf(stderr,
                     "tavro-release-server: warning: the signing key %s can be read by %s; whoever reads it can "
                     "sign releases that every client installs: chmod 600 %s\n",
                     path.c_str(), (status.st_mode & S_IROTH) != 0 ? "every user" : "its group", path.c_str());
    return update_list::SigningKey::FromPemFile(path);
}

}  // namespace release_server
