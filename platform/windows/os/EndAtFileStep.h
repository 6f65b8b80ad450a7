// Test hooks of the Windows build: the process ends, as if killed, when it
// enters its N-th file operation of DurableFiles.h (the first is 1), and
// each operation may be logged, so that a test learns how many an
// installation takes and which is which. Only test programs set them; the
// program itself never does.
#pragma once

#include "win32_api.h"

namespace platform_testing {

// The exit code of a process ended by the hook.
constexpr UINT kEndedAtFileStep = 0xDEAD;

// 0 never ends the process.
void EndProcessAtFileStep(LONG step);

// Appends a line "OPERATION PATH" to the file `path` as each operation
// begins; empty logs nothing.
void LogFileStepsTo(const char* path);

}  // namespace platform_testing
