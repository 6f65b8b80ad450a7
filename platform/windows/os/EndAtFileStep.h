// A test hook of the Windows build: the process ends, as if killed, when it
// enters its N-th file operation of DurableFiles.h (the first is 1). Only
// test programs set it; the program itself never does.
#pragma once

#include "win32_api.h"

namespace platform_testing {

// The exit code of a process ended by the hook.
constexpr UINT kEndedAtFileStep = 0xDEAD;

// 0 never ends the process.
void EndProcessAtFileStep(LONG step);

}  // namespace platform_testing
