// The bounds of a transfer's time, kept whatever the HTTP client does: a
// thread of its own closes the request handle once no byte came for the
// longest silence or a window of the minimum speed brought too little
// (TransferLimits.h). Closing the handle is what ends a read blocked inside
// the client: Wine's WinInet applies no receive time-out to a read, and no
// client checks a speed.
#pragma once

#include "HttpTransfer.h"
#include "win32_api.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TransferWatchdog {
public:
    // Watches `request` from now on, the first byte still to come.
    explicit TransferWatchdog(HINTERNET request);
    // Stops watching; the handle stays as it is.
    ~TransferWatchdog();
    TransferWatchdog(const TransferWatchdog&) = delete;
    TransferWatchdog& operator=(const TransferWatchdog&) = delete;

    // `count` more bytes arrived.
    void Arrived(unsigned long long count);
    // Stops watching. Complete: still watching, nothing ended it. Silent or
    // TooSlow: the handle was closed for that, and must not be closed again.
    TransferReport::End Stop();

private:
    using Clock = std::chrono::steady_clock;
    void watch();

    const HINTERNET request_;
    const MinimumSpeed speed_;
    const std::chrono::milliseconds silence_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool stopping_ = false;
    TransferReport::End verdict_ = TransferReport::End::Complete;
    Clock::time_point lastByte_;
    Clock::time_point windowStart_;
    unsigned long long windowBytes_ = 0;
    std::thread thread_;
};
