// The publisher's private key as the program opens it. Whoever can read its
// file can sign releases that every client installs, so a file that its
// group or others may read draws a warning.
#pragma once

#include "update_list/SigningKey.h"

#include <string>

namespace release_server {

// The key in `path` (update_list::SigningKey::FromPemFile), after a warning
// on stderr when the file is readable by its group or by others.
update_list::SigningKey OpenSigningKey(const std::string& path);

}  // namespace release_server
