// How much a transfer may take from the network. Time and memory must not
// depend on what a broken or hostile server sends beyond what a run needs.
#pragma once

#include "win32_api.h"

// No bound on the size: listed files go straight to disk, and their size is
// the update's.
constexpr unsigned long long kNoSizeLimit = ~0ull;

// FetchUrlText holds the body in memory, and all it fetches is the version
// reply: a few dozen bytes. A longer text is no reply of the endpoint's.
constexpr unsigned long long kMaxTextBytes = 64 * 1024;

// Each read of the update list reads the whole file, so a list's size costs
// memory and time on every entry. A list of 100,000 files is under 10 MiB.
constexpr unsigned long long kMaxListBytes = 64ull * 1024 * 1024;

// A transfer that brings less than 1 KiB a second over a whole minute has
// stalled in all but name (curl's --speed-limit 1024 --speed-time 60): the
// receive time-out only catches a server that sends nothing at all.
constexpr DWORD kSlowTransferWindowMs = 60000;
constexpr unsigned long long kMinBytesPerSlowWindow = 1024ull * 60;

// A transfer that brings no byte for this long has stopped: WinInet's own
// receive time-out, which Wine's WinInet does not apply to a read.
constexpr DWORD kMaxSilenceMs = 30000;

// More redirects in a row than this is a loop (WinHTTP's default limit).
constexpr int kMaxRedirects = 10;

struct MinimumSpeed {
    DWORD windowMs;
    unsigned long long minBytes;  // in each window
};

// The minimum speed in force: the constants above, unless a test set another
// (TransferTesting.h).
MinimumSpeed CurrentMinimumSpeed();

// The longest silence in force: kMaxSilenceMs, unless a test set another.
DWORD CurrentMaxSilenceMs();
