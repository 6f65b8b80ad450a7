// Idle libcurl handles kept for the next request. Each request drives its
// transfer with a multi handle and an easy handle of its own; making them
// costs a socket pair, a few system calls and some kilobytes of memory to
// clear, a tenth of a small file's request on loopback, so a pair whose
// transfer has been removed goes back here instead.
#pragma once

#include <curl/curl.h>

namespace wininet {

struct TransferHandles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;  // in its state after curl_easy_init: no option set
};

// An idle pair, or a new one; false when none can be made.
bool TakeTransferHandles(TransferHandles& handles);
// `handles.easy` is not in `handles.multi` any more; both are idle again,
// the easy handle's options reset. Safe from any thread.
void ReturnTransferHandles(const TransferHandles& handles);

}  // namespace wininet
