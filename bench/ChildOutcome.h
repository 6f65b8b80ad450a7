// How a benchmark's child process ended, and what it cost.
#pragma once

#include <sys/types.h>

#include <chrono>

struct ChildOutcome {
    bool ok = false;     // exited with status 0
    double seconds = 0;  // wall time from `start`
    long peakKiB = 0;    // peak resident memory
    double cpuSeconds = 0;  // user and system time of all its threads
};

// Waits for `child`, started at `start`.
ChildOutcome WaitForChild(pid_t child, std::chrono::steady_clock::time_point start);
