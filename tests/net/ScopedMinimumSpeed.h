// A minimum transfer speed for a scope, so that tests reach the limit in a
// moment.
#pragma once

#include "TransferLimits.h"
#include "TransferTesting.h"

namespace nettest {

// The default comes back after the scope.
class ScopedMinimumSpeed {
public:
    ScopedMinimumSpeed(DWORD windowMs, unsigned long long minBytes)
    {
        transfer_testing::SetMinimumSpeed(windowMs, minBytes);
    }
    ~ScopedMinimumSpeed() { transfer_testing::SetMinimumSpeed(kSlowTransferWindowMs, kMinBytesPerSlowWindow); }
    ScopedMinimumSpeed(const ScopedMinimumSpeed&) = delete;
    ScopedMinimumSpeed& operator=(const ScopedMinimumSpeed&) = delete;
};

}  // namespace nettest
