// A hook that lets tests reach the slow-transfer limit in a moment. The
// program never calls it.
#pragma once

#include "win32_api.h"

namespace transfer_testing {

// Every later transfer fails once a window of `windowMs` brings fewer than
// `minBytes`. The defaults are kSlowTransferWindowMs and
// kMinBytesPerSlowWindow.
void SetMinimumSpeed(DWORD windowMs, unsigned long long minBytes);

}  // namespace transfer_testing
