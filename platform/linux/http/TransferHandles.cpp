#include "TransferHandles.h"

#include <mutex>
#include <vector>

namespace wininet {

namespace {

std::mutex lock;
// Never cleaned up, as the connection pool: as many as requests were ever
// open at once, which is one for the updater.
std::vector<TransferHandles>& Idle()
{
    static auto* const idle = new std::vector<TransferHandles>();
    return *idle;
}

}  // namespace

bool TakeTransferHandles(TransferHandles& handles)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!Idle().empty()) {
            handles = Idle().back();
            Idle().pop_back();
            return true;
        }
    }
    handles.multi = curl_multi_init();
    handles.easy = curl_easy_init();
    if (handles.multi != nullptr && handles.easy != nullptr)
        return true;
    curl_multi_cleanup(handles.multi);
    curl_easy_cleanup(handles.easy);
    handles = {};
    return false;
}

void ReturnTransferHandles(const TransferHandles& handles)
{
    // Nothing of the last request stays: its callbacks point into it.
    curl_easy_reset(handles.easy);
    std::lock_guard<std::mutex> hold(lock);
    Idle().push_back(handles);
}

}  // namespace wininet
