// How the program ends while work that must not be cut off is under way.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework.h"

namespace {

CWinApp app;

TEST(Ending, WaitsForOpenSectionsAndRefusesNewOnes)
{
    ASSERT_TRUE(app.EnterUninterruptible());
    std::atomic<bool> sectionLeft{false};
    std::atomic<bool> endingReturned{false};
    std::thread ending([&] {
        app.BeginEnding();
        // The section was left before the program may end.
        EXPECT_TRUE(sectionLeft.load());
        endingReturned = true;
    });
    // Give the ending thread every chance to return too early.
    for (int i = 0; i < 100; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(endingReturned.load());
    sectionLeft = true;
    app.LeaveUninterruptible();
    ending.join();
    EXPECT_TRUE(endingReturned.load());
    EXPECT_FALSE(app.EnterUninterruptible());
}

}  // namespace
