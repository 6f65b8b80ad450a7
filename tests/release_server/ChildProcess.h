// A program run as a child process, its stdout and stderr read through
// pipes, for tests of a command-line tool as its users run it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace release_server_test {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments);
    // Kills a child that still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of stdout without its '\n'; empty at the end of it.
    std::string ReadLine();
    // The rest of stdout, up to its end.
    std::string RestOfOutput();
    void Signal(int signal);
    // Waits for the end; the exit code, or 128 + the signal that ended it.
    int Wait();
    // All of stderr, once the child has ended.
    std::string Errors();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string pending_;
};

// Runs `arguments` to the end; its exit code and both outputs.
struct Finished {
    int exitCode;
    std::string out;
    std::string err;
};
Finished RunToEnd(const std::vector<std::string>& arguments);

// Whether `text`, such as a child's output, holds `part`.
bool Contains(const std::string& text, const std::string& part);

}  // namespace release_server_test
