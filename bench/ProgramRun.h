// One headless whole run of the program (bench_update_child) for the
// benchmarks: the dialog, a click on Start, and the worker to its end.
#pragma once

#include <filesystem>

// The run's fixed pauses: ten progress steps 100 ms apart, and 100 ms after
// the list.
constexpr double kFixedPauses = 1.1;

struct ProgramRun {
    bool done = false;  // it ended in the done state
    double seconds = 0;  // from the click on Start to the worker's end
    long peakKiB = 0;
};

// Runs the program in `client`/install, with `client`/config and
// `client`/temp as its configuration and temporary directories; all three
// must exist.
ProgramRun RunProgram(const std::filesystem::path& client);
