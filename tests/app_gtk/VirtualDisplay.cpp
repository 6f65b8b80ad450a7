/*
 * Runs an Xvfb server as a child process whose life is tied to one object. Start looks the program
 * up on PATH, forks it, reads the display number it reports through a pipe, and probes its socket
 * before handing out the object. That object keeps the pid for its destructor and sets DISPLAY
 * through a member. A failed start returns null with the reason in `why`.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

// Budget for the whole report, not for each read: readDisplayNumber turns it into one deadline.
constexpr int kStartMs = 15000;

// The display number Xvfb writes once it accepts connections; -1 if none
// came in time.
int readDisplayNumber(int fd)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    // The number may arrive in pieces, so only the newline ends it: "1" could still become "12".
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        // The time left is checked first because poll takes a negative timeout as no limit.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return -1;
        char buffer[16];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // Zero means the write end is closed, as when the child exits, so that failure shows
        // before the deadline.
        if (got <= 0)
            return -1;
        text.append(buffer, static_cast<size_t>(got));
    }
    return std::atoi(text.c_str());
}

bool acceptsConnections(int number)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return connected;
}

}  // namespace

// The path of `program` on PATH; "" when it is not there.
std::string programPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream entries(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(entries, directory, ':'))
        if (!directory.empty() && access((directory + "/" + program).c_str(), X_OK) == 0)
            return directory + "/" + program;
    return "";
}

bool InstalledProgram(const std::string& program) { return !programPath(program).empty(); }

std::unique_ptr<VirtualDisplay> VirtualDisplay::Start(std::string* why)
{
    const std::string xvfb = programPath("Xvfb");
    if (xvfb.empty()) {
        *why = "Xvfb is not installed";
        return nullptr;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return nullptr;
    }
    // The child inherits the descriptor under the same number, so its decimal text is enough.
    // `args` only borrows pointers, so this string and `xvfb` must outlive it.
    const std::string reportArg = std::to_string(pipeFds[1]);
    std::vector<const char*> args = {xvfb.c_str(), "-displayfd", reportArg.c_str(), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", nullptr};
    const pid_t server = fork();
    if (server == 0) {
        // The server ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        // The write end, without close-on-exec, is where Xvfb reports.
        fcntl(pipeFds[1], F_SETFD, 0);
        execv(xvfb.c_str(), const_cast<char* const*>(args.data()));
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process.
        _exit(127);
    }
    const bool spawned = server > 0;
    // Must come before the read: with this copy open, the pipe would never report end of file when
    // the child dies.
    close(pipeFds[1]);
    const int number = spawned ? readDisplayNumber(pipeFds[0]) : -1;
    close(pipeFds[0]);
    if (number < 0) {
        if (spawned) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
        *why = "Xvfb did not start";
        return nullptr;
    }
    // At most 100 pauses of 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !acceptsConnections(number); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(server, ":" + std::to_string(number)));
}

// `name_` is declared before `display_`, so it is already set when `display_` is built from it.
VirtualDisplay::VirtualDisplay(pid_t server, std::string name)
    : server_(server), name_(std::move(name)), display_("DISPLAY", name_)
{
}

VirtualDisplay::~VirtualDisplay()
{
    kill(server_, SIGTERM);
    // Reaps the child, so it doesn't remain as a zombie.
    waitpid(server_, nullptr, 0);
}

}  // namespace testsupport
