// Idle multi handles kept for the next request. Each request drives its
// transfer with a multi handle of its own; making one costs a socket pair
// and a few system calls, a tenth of a small file's request on loopback,
// so a handle whose transfer has been removed goes back here instead.
#pragma once

#include <curl/curl.h>

namespace wininet {

// An idle multi handle, or a new one; nullptr when none can be made.
CURLM* TakeMultiHandle();
// `multi`, holding no transfer, is idle again. Safe from any thread.
void ReturnMultiHandle(CURLM* multi);

}  // namespace wininet
