#include "TransferLimits.h"
#include "TransferTesting.h"

#include <atomic>

namespace {

std::atomic<DWORD> windowMs{kSlowTransferWindowMs};
std::atomic<unsigned long long> minBytes{kMinBytesPerSlowWindow};
std::atomic<DWORD> maxSilenceMs{kMaxSilenceMs};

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

DWORD CurrentMaxSilenceMs()
{
    return maxSilenceMs.load();
}

void transfer_testing::SetMaxSilence(DWORD ms)
{
    maxSilenceMs = ms;
}
