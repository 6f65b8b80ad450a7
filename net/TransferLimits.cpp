#include "TransferLimits.h"
#include "TransferTesting.h"

#include <atomic>

namespace {

std::atomic<DWORD> windowMs{kSlowTransferWindowMs};
std::atomic<unsigned long long> minBytes{kMinBytesPerSlowWindow};

}  // namespace

MinimumSpeed CurrentMinimumSpeed()
{
    return {windowMs.load(), minBytes.load()};
}

void transfer_testing::SetMinimumSpeed(DWORD newWindowMs, unsigned long long newMinBytes)
{
    windowMs = newWindowMs;
    minBytes = newMinBytes;
}
