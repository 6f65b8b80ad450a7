// The address clients reach this release at, before "/update/...".
#pragma once

#include <string>

namespace release_server {

// `url` without trailing '/'. Throws std::runtime_error, saying why, for
// one that is no plain http(s) address: the client takes every URL as
// sent, and '#' or '?' would cut the reply's field or the file's name.
std::string CheckedBaseUrl(const std::string& url);

// "http://ADDRESS:PORT", with an IPv6 address in brackets.
std::string BaseUrlOf(const std::string& address, unsigned port);

}  // namespace release_server
