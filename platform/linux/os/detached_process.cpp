#include "detached_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Between fork and exec only async-signal-safe calls are allowed: this
// process may have had other threads, holding locks that are now never
// released.
[[noreturn]] void FailChild(int pipe, int error)
{
    while (::write(pipe, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

[[noreturn]] void RunGrandchild(const char* program, char* const* argv, const char* directory, int pipe)
{
    // Signals that we ignore or block would stay so in the new program.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaultAction, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (*directory && ::chdir(directory) != 0)
        FailChild(pipe, errno);
    ::execv(program, argv);
    FailChild(pipe, errno);
}

}  // namespace

int StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory)
{
    // Everything the children use is made before fork: they must not allocate.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The exec closes the pipe's write end; an errno arrives only on failure.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return errno;

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(pipe[0]);
        ::close(pipe[1]);
        return error;
    }
    if (child == 0) {
        ::close(pipe[0]);
        if (::setsid() < 0)
            FailChild(pipe[1], errno);
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            FailChild(pipe[1], errno);
        if (grandchild == 0)
            RunGrandchild(program.c_str(), argv.data(), directory.c_str(), pipe[1]);
        ::_exit(0);
    }

    ::close(pipe[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t count;
    while ((count = ::read(pipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(pipe[0]);
    return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}
