// A window backend that shows nothing: the core's state is all there is.
// Tests read it through WindowInspection.h and feed input the same way.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Backend.h"

namespace {

// The loop sleeps in a read of an event counter, as GTK's loop sleeps in a
// poll of one: a wake is one write, and any number of wakes before the next
// wait make it return once.
class HeadlessBackend : public wcore::Backend {
public:
    HeadlessBackend() : events_(eventfd(0, EFD_CLOEXEC))
    {
        if (events_ < 0) {
            std::perror("TAVROUpdate: eventfd");
            std::abort();
        }
    }

    bool dialogCreated(HWND) override { return true; }
    void windowChanged(HWND, wcore::Property) override {}
    void dialogDestroyed(HWND) override {}

    void waitForWork() override
    {
        uint64_t count;
        while (read(events_, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

    void wake() override
    {
        const uint64_t one = 1;
        while (write(events_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

private:
    int events_;
};

}  // namespace

wcore::Backend& wcore::ActiveBackend()
{
    static HeadlessBackend backend;
    return backend;
}
