#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

namespace testsupport {
namespace {

constexpr int kStartMs = 15000;

// The display number Xvfb writes once it accepts connections; -1 if none
// came in time.
int readDisplayNumber(int fd)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return -1;
        char buffer[16];
        const ssize_t got = read(fd, buffer, sizeof buffer);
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

bool InstalledProgram(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream entries(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(entries, directory, ':'))
        if (!directory.empty() && access((directory + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::Start(std::string* why)
{
    if (!InstalledProgram("Xvfb")) {
        *why = "Xvfb is not installed";
        return nullptr;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return nullptr;
    }
    // The write end, without close-on-exec, as the descriptor Xvfb reports on.
    const int reportFd = fcntl(pipeFds[1], F_DUPFD, 3);
    const std::string reportArg = std::to_string(reportFd);
    std::vector<const char*> args = {"Xvfb", "-displayfd", reportArg.c_str(), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t server = -1;
    const int spawned =
        posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(reportFd);
    close(pipeFds[1]);
    const int number = spawned == 0 ? readDisplayNumber(pipeFds[0]) : -1;
    close(pipeFds[0]);
    if (number < 0) {
        if (spawned == 0) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
        *why = "Xvfb did not start";
        return nullptr;
    }
    for (int i = 0; i < 100 && !acceptsConnections(number); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(server, ":" + std::to_string(number)));
}

VirtualDisplay::VirtualDisplay(pid_t server, std::string name)
    : server_(server), name_(std::move(name)), display_("DISPLAY", name_)
{
}

VirtualDisplay::~VirtualDisplay()
{
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
}

}  // namespace testsupport
