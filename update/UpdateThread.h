// The worker that performs one update run, from the version check to the
// hand-off to the setup program. Started once per program start.
#pragma once

#include "framework.h"

// The thread's controlling function. It ignores its parameter and finds the
// dialog through the application's main window; it ends its own thread with
// exit code 0 and never returns.
UINT UpdateThreadProc(LPVOID unused);
