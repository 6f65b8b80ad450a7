#include "TransferWatchdog.h"

#include "TransferRequest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// How long a blocked call may go on after its handle was closed before the
// transfer leaves it behind.
constexpr std::chrono::seconds kCloseGrace(2);

}  // namespace

// What the transfer's thread and the part's thread share; a thread left
// behind keeps it alive.
struct TransferWatchdog::Access::Shared {
    explicit Shared(HINTERNET watched)
        : handle(watched), speed(CurrentMinimumSpeed()), silence(CurrentMaxSilenceMs())
    {
    }

    const HINTERNET handle;
    const MinimumSpeed speed;
    const std::chrono::milliseconds silence;
    std::mutex lock;
    std::condition_variable changed;
    Part part;             // to run; empty when none waits
    bool running = false;  // the part is under way
    bool inCaller = false; // between Enter and Leave
    bool closing = false;  // a bound was passed: the transfer's thread waits for the part
    bool abandoned = false;
    bool stopping = false;
    uintptr_t result = 0;
    TransferReport::End verdict = TransferReport::End::Complete;
    Clock::time_point lastByte = Clock::now();
    Clock::time_point windowStart = lastByte;
    unsigned long long windowBytes = 0;
    char buffer[kTransferBufferSize] = {};

    // The bound passed by now, if any.
    TransferReport::End passed(Clock::time_point now)
    {
        if (now - lastByte >= silence)
            return TransferReport::End::Silent;
        if (now - windowStart >= std::chrono::milliseconds(speed.windowMs)) {
            if (windowBytes < speed.minBytes)
                return TransferReport::End::TooSlow;
            windowStart = now;
            windowBytes = 0;
        }
        return TransferReport::End::Complete;
    }

    Clock::time_point nextCheck() const
    {
        return std::min(lastByte + silence, windowStart + std::chrono::milliseconds(speed.windowMs));
    }
};

bool TransferWatchdog::Access::Enter()
{
    std::lock_guard<std::mutex> hold(shared_.lock);
    if (shared_.abandoned)
        return false;
    shared_.inCaller = true;
    return true;
}

void TransferWatchdog::Access::Leave()
{
    std::lock_guard<std::mutex> hold(shared_.lock);
    shared_.inCaller = false;
    if (shared_.closing)
        shared_.changed.notify_all();
}

void TransferWatchdog::Access::Arrived(unsigned long long count)
{
    std::lock_guard<std::mutex> hold(shared_.lock);
    shared_.lastByte = Clock::now();
    shared_.windowBytes += count;
}

TransferWatchdog::TransferWatchdog(HINTERNET handle) : shared_(std::make_shared<Access::Shared>(handle))
{
    thread_ = std::thread([shared = shared_] {
        Access access(*shared);
        std::unique_lock<std::mutex> hold(shared->lock);
        for (;;) {
            shared->changed.wait(hold, [&] { return shared->part || shared->stopping; });
            if (!shared->part)
                return;
            Part part = std::move(shared->part);
            shared->part = nullptr;
            hold.unlock();
            const uintptr_t result = part(shared->buffer, access);
            hold.lock();
            shared->result = result;
            shared->running = false;
            shared->changed.notify_all();
        }
    });
}

TransferWatchdog::~TransferWatchdog()
{
    bool stuck = false;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stopping = true;
        stuck = shared_->running;
    }
    shared_->changed.notify_all();
    // A call that never returned keeps its thread; the process's end ends it.
    if (stuck)
        thread_.detach();
    else
        thread_.join();
}

std::optional<uintptr_t> TransferWatchdog::Run(Part part)
{
    std::unique_lock<std::mutex> hold(shared_->lock);
    if (shared_->verdict != TransferReport::End::Complete)
        return std::nullopt;
    shared_->part = std::move(part);
    shared_->running = true;
    shared_->changed.notify_all();
    while (shared_->running) {
        shared_->changed.wait_until(hold, shared_->nextCheck());
        if (!shared_->running)
            break;
        const TransferReport::End passed = shared_->passed(Clock::now());
        if (passed == TransferReport::End::Complete)
            continue;
        shared_->verdict = passed;
        shared_->closing = true;
        hold.unlock();
        InternetCloseHandle(shared_->handle);
        hold.lock();
        // The caller's state in use is given back first; a blocked call
        // gets the grace to end.
        const Clock::time_point deadline = Clock::now() + kCloseGrace;
        while (shared_->running) {
            if (shared_->inCaller)
                shared_->changed.wait(hold);
            else if (shared_->changed.wait_until(hold, deadline) == std::cv_status::timeout && !shared_->inCaller)
                break;
        }
        shared_->abandoned = shared_->running;
        return std::nullopt;
    }
    return shared_->result;
}

TransferReport::End TransferWatchdog::Verdict() const
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->verdict;
}
