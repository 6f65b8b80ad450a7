#include "MultiHandles.h"

#include <mutex>
#include <vector>

namespace wininet {

namespace {

std::mutex lock;
// Never cleaned up, as the connection pool: as many as requests were ever
// open at once, which is one for the updater.
std::vector<CURLM*>& Idle()
{
    static auto* const idle = new std::vector<CURLM*>();
    return *idle;
}

}  // namespace

CURLM* TakeMultiHandle()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!Idle().empty()) {
            CURLM* multi = Idle().back();
            Idle().pop_back();
            return multi;
        }
    }
    return curl_multi_init();
}

void ReturnMultiHandle(CURLM* multi)
{
    std::lock_guard<std::mutex> hold(lock);
    Idle().push_back(multi);
}

}  // namespace wininet
