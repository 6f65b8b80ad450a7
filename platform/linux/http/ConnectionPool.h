// The process's pool of open connections, as WinInet keeps one for the
// process: a request's connection stays open once its response has been
// read to the end, and a later request to the same server takes it instead
// of connecting anew. A pooled connection that the server has closed is
// found out and replaced, and a response with "Connection: close" is not
// pooled (both libcurl's doing).
#pragma once

#include <curl/curl.h>

namespace wininet {

// The share every request's easy handle joins (CURLOPT_SHARE). Safe to use
// from any thread; it lives as long as the process.
CURLSH* ConnectionPool();

}  // namespace wininet
