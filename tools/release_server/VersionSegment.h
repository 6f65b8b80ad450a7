// The name of a version's own directory, /update/<segment>/ on the server
// and in a static tree. A version is GBK text that may hold spaces, '/',
// Chinese or be "..", so it cannot name a directory as it is. Percent
// escapes would not do either: a static server decodes them before it
// looks for the file, so the name on disk would be the raw GBK bytes, and
// hosts differ in how they decode. The segment instead uses only bytes that
// mean the same in a URL path and in a file name on every system, so the
// URL and the disk spell it alike and nothing needs decoding.
#pragma once

#include <string>

namespace release_server {

// ASCII letters, digits, '.' and '-' stay as they are; every other byte,
// '_' and a leading '.' among them, becomes '_' and two upper-case hex
// digits. "2.0.1.0" stays "2.0.1.0"; "2.0 beta" becomes "2.0_20beta".
// Different versions always get different segments.
std::string VersionSegment(const std::string& gbkVersion);

}  // namespace release_server
