// Hooks that let tests reach conditions a real machine seldom shows. The
// program never calls them; each platform implements them beside the thing
// they adjust.
#pragma once

#include "win32_api.h"

namespace platform_testing {

// Time-outs of every later transfer, in milliseconds: for connecting, and
// for waiting on the next bytes of a response. The defaults are 60000 and
// 30000.
void SetTransferTimeouts(DWORD connectMs, DWORD receiveMs);

// Makes the next AfxBeginThread fail as if the system had no thread left.
void FailNextThreadStart();

// Waits until every thread started by AfxBeginThread has ended; false when
// `timeoutMs` passed first. `lastExitCode` receives the exit code of the
// thread that ended last.
bool WaitForThreadsToEnd(DWORD timeoutMs, UINT* lastExitCode = nullptr);

}  // namespace platform_testing
