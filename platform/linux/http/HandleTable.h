// The live internet handles. A handle is the address of its object, but it
// is looked up here before use, so a stale, foreign or wrongly typed handle
// is refused instead of being dereferenced.
#pragma once

#include "win32_api.h"

#include <memory>

namespace wininet {

class InternetHandle {
public:
    virtual ~InternetHandle() = default;
};

HINTERNET AddHandle(std::unique_ptr<InternetHandle> object);

// The object behind `handle` if it is live, else nullptr.
InternetHandle* FindAnyHandle(HINTERNET handle);

// The object behind `handle` if it is live and a T, else nullptr.
template <class T>
T* FindHandle(HINTERNET handle)
{
    return dynamic_cast<T*>(FindAnyHandle(handle));
}

// Destroys the object; false when `handle` is not live.
bool RemoveHandle(HINTERNET handle);

}  // namespace wininet
