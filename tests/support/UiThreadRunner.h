// Runs a piece of user-interface code (one that shows a modal dialog) on a
// thread of its own, which becomes the user-interface thread, while the test
// drives it from the test's thread. The destructor waits for it to end.
#pragma once

#include <functional>
#include <thread>

namespace testsupport {

class UiThreadRunner {
public:
    explicit UiThreadRunner(std::function<void()> body) : thread_(std::move(body)) {}
    ~UiThreadRunner() { join(); }
    UiThreadRunner(const UiThreadRunner&) = delete;
    UiThreadRunner& operator=(const UiThreadRunner&) = delete;

    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace testsupport
