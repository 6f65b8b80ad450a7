// The version a release offers, as clients compare it: GBK bytes, the same
// in the version reply and in the update list's "Ver", so it must come
// back unchanged from both.
#pragma once

#include <string>

namespace release_server {

// `utf8` in GBK. Throws std::runtime_error, saying why, for a version that
// a client would read otherwise than it was given.
std::string OfferedVersion(const std::string& utf8);

}  // namespace release_server
