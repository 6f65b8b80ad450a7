/*
 * Keeps a sticky flag under a mutex, so a wait begun after the stop returns true at once.
 */
#include "StopSignal.h"

namespace httpfixture {

bool StopSignal::WaitFor(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, duration, [this] { return stopped_; });
}

void StopSignal::Stop()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }
    changed_.notify_all();
}

}  // namespace httpfixture
