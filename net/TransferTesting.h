// Hooks that let tests reach the transfer limits in a moment. The
// program never calls them.
#pragma once

#include "win32_api.h"

namespace transfer_testing {

// Every later transfer fails once a window of `windowMs` brings fewer than
// `minBytes`. The defaults are kSlowTransferWindowMs and
// kMinBytesPerSlowWindow.
void SetMinimumSpeed(DWORD windowMs, unsigned long long minBytes);

// Every later transfer fails after `ms` without a byte. The default is
// kMaxSilenceMs.
void SetMaxSilence(DWORD ms);

}  // namespace transfer_testing
