// A window backend that shows nothing: the core's state is all there is.
// Tests read it through WindowInspection.h and feed input the same way.
#include <condition_variable>
#include <mutex>

#include "Backend.h"

namespace {

class HeadlessBackend : public wcore::Backend {
public:
    bool dialogCreated(HWND) override { return true; }
    void windowChanged(HWND, wcore::Property) override {}
    void dialogDestroyed(HWND) override {}

    void waitForWork() override
    {
        std::unique_lock<std::mutex> hold(lock_);
        woken_.wait(hold, [this] { return pending_; });
        pending_ = false;
    }

    void wake() override
    {
        std::lock_guard<std::mutex> hold(lock_);
        pending_ = true;
        woken_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable woken_;
    bool pending_ = false;
};

}  // namespace

wcore::Backend& wcore::ActiveBackend()
{
    static HeadlessBackend backend;
    return backend;
}
