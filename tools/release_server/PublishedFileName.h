// Which names a release file may have. A client installs each file under
// the text after the last '/' of its URL, byte for byte, on Windows: the
// name must be the same in the URL, on this server and on the client's
// disk, so only letters, digits, '.', '_' and '-' of ASCII qualify, and
// then only a name every client installs (InstallableName.h).
#pragma once

#include <string>

namespace release_server {

// Why `name` cannot be published, or the empty text when it can.
std::string WhyNotPublishable(const std::string& name);

}  // namespace release_server
