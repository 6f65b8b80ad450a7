// Sleep and the multimedia timer.
#include "win32_api.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Milliseconds of a clock that never goes back, cut to 32 bits: it wraps
// after about 49.7 days, as Windows' does, so callers compare differences.
DWORD timeGetTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(milliseconds);
}
