// What the release server sends besides the files themselves.
#pragma once

#include "Release.h"

#include <string>

namespace release_server {

// "TAVRO#<version>#<list URL>#": the client reads the version between the
// first and second '#', the list's URL between the second and third.
std::string VersionReply(const Release& release);

// The update list: section [Version] with MaxF, f1..fN and Ver, in CRLF
// lines, the files in the release's order.
std::string UpdateList(const Release& release);

}  // namespace release_server
