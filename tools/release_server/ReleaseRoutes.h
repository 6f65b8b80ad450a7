// The release's answers on a server: the version reply at /index.asp (its
// query is not looked at, as a static file server would not either), the
// update list, and each file of the release, read from disk when asked
// for. Every other path, ".." included, gets 404.
#pragma once

#include "Release.h"
#include "httpfixture/Server.h"

namespace release_server {

void ServeRelease(httpfixture::Server& server, const Release& release);

}  // namespace release_server
