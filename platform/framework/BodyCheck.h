// What a caller checks of a body while a transfer brings it: the transfer
// (net/) drives it, a release's rules (release/) implement it, and neither
// knows the other. Each read's bytes pass through Take before they are
// written, from the transfer's own buffer, and once written they may be
// read back where they are stored.
#pragma once

#include "CString.h"
#include "win32_api.h"

class BodyCheck {
public:
    // False stops the transfer at once.
    virtual bool Take(const char* bytes, DWORD count) = 0;
    // The body's first `total` bytes are now stored in the file at `path`
    // (the same path for the whole body), still open for writing. A check
    // that reads nothing back has nothing to do.
    virtual void Stored(const CString& /*path*/, unsigned long long /*total*/) {}
    // Asked once the transfer has ended and the file is closed, before it
    // is renamed or removed; a check that reads the file lets go of it
    // here. Whether the body may appear at its name: never when it did not
    // arrive `complete`.
    virtual bool Passed(bool complete) = 0;

protected:
    ~BodyCheck() = default;
};
