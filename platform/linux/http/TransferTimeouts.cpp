/*
 * Keeps two process-wide time-outs in atomics, so a test can change them while other threads open
 * requests.
 */
#include "TransferTimeouts.h"

#include "PlatformTesting.h"

#include <atomic>

namespace {

// WinInet's defaults for INTERNET_OPTION_CONNECT_TIMEOUT and
// INTERNET_OPTION_RECEIVE_TIMEOUT.
std::atomic<DWORD> connectTimeoutMs{60000};
std::atomic<DWORD> receiveTimeoutMs{30000};

}  // namespace

namespace wininet {

TransferTimeouts CurrentTransferTimeouts()
{
    return {connectTimeoutMs.load(), receiveTimeoutMs.load()};
}

}  // namespace wininet

namespace platform_testing {

void SetTransferTimeouts(DWORD connectMs, DWORD receiveMs)
{
    // A request copies both values once, in Configure, so one already open keeps its old
    // time-outs.
    connectTimeoutMs = connectMs;
    receiveTimeoutMs = receiveMs;
}

}  // namespace platform_testing
