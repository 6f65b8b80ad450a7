#include "BenchProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

[[noreturn]] void Exec(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

}  // namespace

bool Accepts(uint16_t port)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return accepted;
}

Child Run(const std::vector<std::string>& argv, const std::string& directory, const Environment& environment)
{
    Child result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        Exec(argv);
    }
    close(out[1]);
    char buffer[4096];
    ssize_t count;
    while ((count = read(out[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(count));
    close(out[0]);
    static_cast<ChildOutcome&>(result) = WaitForChild(child, start);
    return result;
}

double SyncAll()
{
    return Run({"sync"}).seconds;
}

struct Background::State {
    std::mutex lock;
    std::condition_variable changed;
    std::string head;  // the beginning of the output
    bool ended = false;
    std::thread reader;
};

namespace {

constexpr size_t kKeptOutput = 16384;

}  // namespace

Background::Background(const std::vector<std::string>& argv) : state_(std::make_unique<State>())
{
    int out[2];
    if (pipe(out) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        Exec(argv);
    }
    close(out[1]);
    // Drained to the end, so that a server logging each request never
    // blocks on a full pipe.
    state_->reader = std::thread([state = state_.get(), fd = out[0]] {
        char buffer[4096];
        ssize_t count;
        while ((count = read(fd, buffer, sizeof buffer)) > 0) {
            std::lock_guard<std::mutex> hold(state->lock);
            if (state->head.size() < kKeptOutput) {
                state->head.append(buffer, static_cast<size_t>(count));
                state->changed.notify_all();
            }
        }
        close(fd);
        std::lock_guard<std::mutex> hold(state->lock);
        state->ended = true;
        state->changed.notify_all();
    });
}

Background::~Background()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (state_->reader.joinable())
        state_->reader.join();
}

bool Background::WaitUntilPrinted(const std::string& text)
{
    std::unique_lock<std::mutex> hold(state_->lock);
    return state_->changed.wait_for(hold, std::chrono::minutes(1), [&] {
        return state_->head.find(text) != std::string::npos || state_->ended;
    }) && !state_->ended;
}

bool Background::WaitUntilListening(uint16_t port)
{
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end;) {
        {
            std::lock_guard<std::mutex> hold(state_->lock);
            if (pid_ <= 0 || state_->ended)
                return false;
        }
        if (Accepts(port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string Background::Output() const
{
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->head;
}

std::string FindProgram(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream in(std::string(path ? path : "") + ":/usr/sbin:/usr/local/sbin");
    std::string directory;
    while (std::getline(in, directory, ':'))
        if (!directory.empty() && access((std::filesystem::path(directory) / program).c_str(), X_OK) == 0)
            return (std::filesystem::path(directory) / program).string();
    return "";
}
