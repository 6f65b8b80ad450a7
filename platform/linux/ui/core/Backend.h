// What a Linux window backend provides to the window core: showing the
// windows the core keeps, and the wait of the user-interface thread's loop.
// Exactly one backend is linked into a program; it defines ActiveBackend().
#pragma once

#include "win32_api.h"

namespace wcore {

enum class Property;

class Backend {
public:
    virtual ~Backend() = default;

    // On the user-interface thread, without the core's lock held; the backend
    // reads what it needs through WindowInspection.h. dialogCreated returns
    // false when the backend cannot show the dialog (no display): the core
    // then takes the dialog back and its creation fails.
    virtual bool dialogCreated(HWND dialog) = 0;
    virtual void windowChanged(HWND window, Property what) = 0;
    virtual void dialogDestroyed(HWND dialog) = 0;

    // Blocks the user-interface thread until wake() is called or the backend
    // has handled an event of its own; returns at once if wake() was called
    // since the last return.
    virtual void waitForWork() = 0;
    // Any thread.
    virtual void wake() = 0;
};

Backend& ActiveBackend();

}  // namespace wcore
