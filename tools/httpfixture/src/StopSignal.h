// Lets every wait of a scripted response end as soon as the server stops,
// so that stopping never waits for a stall to run out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace httpfixture {

class StopSignal {
public:
    // Waits for `duration`; true when the server stopped meanwhile.
    bool WaitFor(std::chrono::milliseconds duration);
    void Stop();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

}  // namespace httpfixture
