// What the release server sends besides the files themselves.
#pragma once

#include "Release.h"

#include <string>

namespace release_server {

// The version reply, offering the release's version and its list's URL.
std::string VersionReply(const Release& release);

// The update list: every file in the release's order, and its version.
std::string UpdateList(const Release& release);

}  // namespace release_server
