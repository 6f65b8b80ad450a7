// The live internet handles. A handle is the address of its object, but it
// is looked up here before use, so a stale, foreign or wrongly typed handle
// is refused instead of being dereferenced. A call holds its object while
// it runs, so another thread may close the handle meanwhile, as WinInet
// allows: the object is told (Abandon) and goes once the call returns.
#pragma once

#include "win32_api.h"

#include <memory>

namespace wininet {

class InternetHandle {
public:
    virtual ~InternetHandle() = default;
    // The handle was closed, maybe from another thread while a call on it
    // waits: that call is to end soon, and the object is used no more.
    virtual void Abandon() {}
};

HINTERNET AddHandle(std::shared_ptr<InternetHandle> object);

// The object behind `handle` if it is live, else nullptr.
std::shared_ptr<InternetHandle> FindAnyHandle(HINTERNET handle);

// The object behind `handle` if it is live and a T, else nullptr.
template <class T>
std::shared_ptr<T> FindHandle(HINTERNET handle)
{
    return std::dynamic_pointer_cast<T>(FindAnyHandle(handle));
}

// Takes `handle` out of the live ones and abandons its object; false when
// it is not live.
bool RemoveHandle(HINTERNET handle);

}  // namespace wininet
