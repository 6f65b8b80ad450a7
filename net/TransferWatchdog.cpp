#include "TransferWatchdog.h"

#include "TransferRequest.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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
    bool running = false;  // the part is under way
    bool inCaller = false; // between Enter and Leave
    bool closing = false;  // a bound was passed: the transfer's thread waits for the part
    bool abandoned = false;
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

// A thread that runs one job after another, and waits for the next one
// between them. Never destroyed: its thread holds it until the process
// ends.
class TransferWatchdog::Helper {
public:
    // An idle helper, or a new one.
    static std::shared_ptr<Helper> Take()
    {
        {
            std::lock_guard<std::mutex> hold(idleLock());
            if (!idle().empty()) {
                std::shared_ptr<Helper> helper = std::move(idle().back());
                idle().pop_back();
                return helper;
            }
        }
        auto helper = std::make_shared<Helper>();
        std::thread([helper] { helper->serve(); }).detach();
        return helper;
    }

    // `helper`, its last job done, is idle again.
    static void Give(std::shared_ptr<Helper> helper)
    {
        std::lock_guard<std::mutex> hold(idleLock());
        idle().push_back(std::move(helper));
    }

    void Post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_ = std::move(job);
        wake_.notify_one();
    }

private:
    static std::mutex& idleLock()
    {
        static auto* const lock = new std::mutex();
        return *lock;
    }
    static std::vector<std::shared_ptr<Helper>>& idle()
    {
        static auto* const helpers = new std::vector<std::shared_ptr<Helper>>();
        return *helpers;
    }

    void serve()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return static_cast<bool>(job_); });
            std::function<void()> job = std::move(job_);
            job_ = nullptr;
            hold.unlock();
            job();
            hold.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> job_;
};

TransferWatchdog::TransferWatchdog(HINTERNET handle)
    : shared_(std::make_shared<Access::Shared>(handle)), helper_(Helper::Take())
{
}

TransferWatchdog::~TransferWatchdog()
{
    std::lock_guard<std::mutex> hold(shared_->lock);
    // A part that never returned keeps its helper; the process's end ends it.
    if (!shared_->running)
        Helper::Give(std::move(helper_));
}

std::optional<uintptr_t> TransferWatchdog::Run(Part part)
{
    std::unique_lock<std::mutex> hold(shared_->lock);
    if (shared_->verdict != TransferReport::End::Complete)
        return std::nullopt;
    shared_->running = true;
    helper_->Post([shared = shared_, part = std::move(part)] {
        Access access(*shared);
        const uintptr_t result = part(shared->buffer, access);
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->result = result;
        shared->running = false;
        shared->changed.notify_all();
    });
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
