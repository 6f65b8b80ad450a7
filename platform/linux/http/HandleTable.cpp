#include "HandleTable.h"

#include <mutex>
#include <unordered_map>

namespace wininet {

namespace {

std::mutex tableLock;
std::unordered_map<HINTERNET, std::shared_ptr<InternetHandle>>& Table()
{
    static std::unordered_map<HINTERNET, std::shared_ptr<InternetHandle>> table;
    return table;
}

}  // namespace

HINTERNET AddHandle(std::shared_ptr<InternetHandle> object)
{
    HINTERNET handle = object.get();
    std::lock_guard<std::mutex> hold(tableLock);
    Table().emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<InternetHandle> FindAnyHandle(HINTERNET handle)
{
    std::lock_guard<std::mutex> hold(tableLock);
    auto found = Table().find(handle);
    return found == Table().end() ? nullptr : found->second;
}

bool RemoveHandle(HINTERNET handle)
{
    std::shared_ptr<InternetHandle> doomed;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        auto found = Table().find(handle);
        if (found == Table().end())
            return false;
        doomed = std::move(found->second);
        Table().erase(found);
    }
    // Outside the lock: closing a request may take a while. A call still
    // running on it holds it until it returns.
    doomed->Abandon();
    return true;
}

}  // namespace wininet
