#include "win32_api.h"

#include <gtest/gtest.h>

// Sleep waits at least as long as asked, so the timer must have counted at
// least that many milliseconds: this catches a timer in the wrong unit. Only
// the guaranteed lower bound is checked, never how long anything took.
TEST(Clock, TimerCountsTheMillisecondsSlept)
{
    const DWORD start = timeGetTime();
    Sleep(30);
    const DWORD elapsed = timeGetTime() - start;
    EXPECT_GE(elapsed, 30u);
}
