// Child processes of the benchmarks: a measured run to its end, and a
// server kept running in the background.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChildOutcome.h"

struct Child : ChildOutcome {
    std::string output;  // all of its stdout
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `argv` (looked up on PATH) in `directory` with `environment` added,
// to its end; its stdout, wall time and peak memory.
Child Run(const std::vector<std::string>& argv, const std::string& directory = ".",
          const Environment& environment = {});

// Whether something accepts connections on 127.0.0.1:`port` now.
bool Accepts(uint16_t port);

// One `sync` of every file system; its wall time.
double SyncAll();

// A process started in the background, its stdout and stderr read and
// thrown away but for their beginning; ended with SIGTERM and waited for on
// destruction.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Waits up to a minute for `text` in its output; false when it ended first.
    bool WaitUntilPrinted(const std::string& text);
    // Waits up to 10 s for something to accept connections on 127.0.0.1:`port`;
    // false when nothing did, or the process ended.
    bool WaitUntilListening(uint16_t port);
    // The first few KiB of its output.
    std::string Output() const;

private:
    struct State;
    pid_t pid_ = -1;
    std::unique_ptr<State> state_;
};

// The full path of `program` on PATH or in the system's sbin directories,
// or "" when it is not installed.
std::string FindProgram(const std::string& program);
