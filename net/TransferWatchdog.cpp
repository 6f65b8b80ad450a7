#include "TransferWatchdog.h"

#include "TransferRequest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// How long a call may go on after its handle was closed before the
// transfer leaves it behind.
constexpr std::chrono::seconds kCloseGrace(2);

}  // namespace

// What the transfer's thread and the calls' thread share; a thread left
// behind with a call keeps it alive.
struct TransferWatchdog::Shared {
    Shared(HINTERNET watched) : handle(watched), speed(CurrentMinimumSpeed()), silence(CurrentMaxSilenceMs()) {}

    const HINTERNET handle;
    const MinimumSpeed speed;
    const std::chrono::milliseconds silence;
    std::mutex lock;
    std::condition_variable changed;
    Call call;             // the call to run; empty when none waits
    bool running = false;  // a call is under way
    bool stopping = false;
    uintptr_t result = 0;
    DWORD number = 0;
    std::string text;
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

TransferWatchdog::TransferWatchdog(HINTERNET handle) : shared_(std::make_shared<Shared>(handle))
{
    thread_ = std::thread([shared = shared_] {
        std::unique_lock<std::mutex> hold(shared->lock);
        for (;;) {
            shared->changed.wait(hold, [&] { return shared->call || shared->stopping; });
            if (!shared->call)
                return;
            Call call = std::move(shared->call);
            shared->call = nullptr;
            hold.unlock();
            DWORD number = 0;
            std::string text;
            const uintptr_t result = call(shared->buffer, number, text);
            hold.lock();
            shared->result = result;
            shared->number = number;
            shared->text = std::move(text);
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

std::optional<uintptr_t> TransferWatchdog::Run(Call call, const char*& buffer, DWORD& number, std::string& text)
{
    std::unique_lock<std::mutex> hold(shared_->lock);
    if (shared_->verdict != TransferReport::End::Complete)
        return std::nullopt;
    shared_->call = std::move(call);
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
        hold.unlock();
        InternetCloseHandle(shared_->handle);
        hold.lock();
        shared_->changed.wait_for(hold, kCloseGrace, [&] { return !shared_->running; });
        return std::nullopt;
    }
    buffer = shared_->buffer;
    number = shared_->number;
    text = shared_->text;
    return shared_->result;
}

void TransferWatchdog::Arrived(unsigned long long count)
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->lastByte = Clock::now();
    shared_->windowBytes += count;
}

TransferReport::End TransferWatchdog::Verdict() const
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->verdict;
}
