#include "TransferWatchdog.h"

#include <algorithm>

TransferWatchdog::TransferWatchdog(HINTERNET request)
    : request_(request),
      speed_(CurrentMinimumSpeed()),
      silence_(CurrentMaxSilenceMs()),
      lastByte_(Clock::now()),
      windowStart_(lastByte_),
      thread_([this] { watch(); })
{
}

TransferWatchdog::~TransferWatchdog() { Stop(); }

void TransferWatchdog::Arrived(unsigned long long count)
{
    std::lock_guard<std::mutex> hold(lock_);
    lastByte_ = Clock::now();
    windowBytes_ += count;
}

TransferReport::End TransferWatchdog::Stop()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    return verdict_;
}

void TransferWatchdog::watch()
{
    const std::chrono::milliseconds window(speed_.windowMs);
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        if (now - lastByte_ >= silence_) {
            verdict_ = TransferReport::End::Silent;
        } else if (now - windowStart_ >= window) {
            if (windowBytes_ < speed_.minBytes)
                verdict_ = TransferReport::End::TooSlow;
            windowStart_ = now;
            windowBytes_ = 0;
        }
        if (verdict_ != TransferReport::End::Complete) {
            // Closed under the lock, so Stop cannot return before it is.
            InternetCloseHandle(request_);
            return;
        }
        changed_.wait_until(hold, std::min(lastByte_ + silence_, windowStart_ + window));
    }
}
