// The hand-off of calls to the user-interface thread.
//
// The thread that creates a dialog while there is none is the user-interface
// thread, until its last dialog is gone.
// Work given to Send from another thread runs on it, inside a modal loop, and
// Send returns once it has run. Work is taken only while the thread has a
// dialog, which it is about to pump or pumps; once its last dialog is gone,
// work is dropped and Send returns false at once, so a worker never waits on
// a loop that has ended.
#pragma once

#include <functional>

namespace wcore {

bool OnUiThread();
// Called on the thread that makes the first dialog, and as the last dialog
// goes.
void OpenForWork();
void CloseForWork();

// Runs `work` on the user-interface thread and waits for it. False when it
// was dropped.
bool Send(const std::function<void()>& work);
// Queues `work` for the user-interface thread without waiting (input from
// tests and timers).
void Post(std::function<void()> work);

// The modal loop: carries out handed-over work until `finished` says so.
void RunLoop(const std::function<bool()>& finished);

}  // namespace wcore
