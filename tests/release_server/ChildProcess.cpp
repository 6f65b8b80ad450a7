#include "ChildProcess.h"

#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace release_server_test {

namespace {

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    return text;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments)
{
    // Made before the fork: a child of a threaded process must not
    // allocate, or it may wait for ever on a lock held at the fork.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("no fork");
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::close(err[0]);
        ::close(err[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
}

std::string ChildProcess::ReadLine()
{
    size_t end;
    char buffer[4096];
    while ((end = pending_.find('\n')) == std::string::npos) {
        const ssize_t count = ::read(out_, buffer, sizeof buffer);
        if (count <= 0) {
            std::string rest;
            rest.swap(pending_);
            return rest;
        }
        pending_.append(buffer, static_cast<size_t>(count));
    }
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

std::string ChildProcess::RestOfOutput()
{
    std::string rest;
    rest.swap(pending_);
    return rest + ReadAll(out_);
}

void ChildProcess::Signal(int signal)
{
    ::kill(pid_, signal);
}

int ChildProcess::Wait()
{
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ChildProcess::Errors()
{
    return ReadAll(err_);
}

Finished RunToEnd(const std::vector<std::string>& arguments)
{
    ChildProcess child(arguments);
    const std::string out = child.RestOfOutput();
    const int exitCode = child.Wait();
    return {exitCode, out, child.Errors()};
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace release_server_test
