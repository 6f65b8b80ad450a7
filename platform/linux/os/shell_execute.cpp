// ShellExecuteA with the verb "open".
//
// A relative file is looked up in `directory` when one is given, else in
// the current directory. Downloaded programs carry no mode bits, so a file
// that starts like a program (an ELF header, or "#!" for a script) is made
// executable for its owner and run directly, with `parameters` split at
// white space (double quotes group words; there are no escapes). Any other
// file, or a directory, is handed to xdg-open, when that is installed.
// The program starts detached in `directory`, or in the current directory,
// and is not waited for.
#include "detached_process.h"
#include "native_path.h"
#include "win32_api.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Any result above 32 means success; Linux has no instance handle to give.
constexpr INT_PTR kStarted = 33;

HINSTANCE Result(INT_PTR code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

INT_PTR FailureFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    case ENOMEM:
        return SE_ERR_OOM;
    default:
        return 0;  // "out of resources", Windows' catch-all
    }
}

bool StartsLikeProgram(const std::string& path)
{
    char head[4] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const ssize_t count = ::read(fd, head, sizeof head);
    ::close(fd);
    return (count >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) || (count >= 2 && std::memcmp(head, "#!", 2) == 0);
}

std::vector<std::string> SplitParameters(const char* parameters)
{
    std::vector<std::string> words;
    if (!parameters)
        return words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char* c = parameters; *c; ++c) {
        if (*c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((*c == ' ' || *c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += *c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string FindInPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "";
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        const std::string directory = directories.substr(start, end - start);
        if (IsAbsoluteNativePath(directory)) {
            const std::string candidate = directory + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int)
{
    if (verb && ::strcasecmp(verb, "open") != 0)
        return Result(SE_ERR_NOASSOC);
    if (!file || !*file)
        return Result(SE_ERR_FNF);

    // Both become absolute now: the started program has a current
    // directory of its own.
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error)
        return Result(FailureFromErrno(error.value()));
    const fs::path workingDirectory = directory && *directory ? current / NativePath(directory) : current;
    struct stat status {};
    if (::stat(workingDirectory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return Result(SE_ERR_PNF);
    const std::string path = (workingDirectory / NativePath(file)).string();
    if (::stat(path.c_str(), &status) != 0)
        return Result(FailureFromErrno(errno));

    std::string program;
    std::vector<std::string> arguments;
    if (S_ISREG(status.st_mode) && StartsLikeProgram(path)) {
        if (!(status.st_mode & S_IXUSR) && ::chmod(path.c_str(), (status.st_mode & 07777) | S_IXUSR) != 0)
            return Result(FailureFromErrno(errno));
        program = path;
        arguments = SplitParameters(parameters);
    } else {
        program = FindInPath("xdg-open");
        if (program.empty())
            return Result(SE_ERR_NOASSOC);
        arguments = {path};
    }
    const int startError = StartDetached(program, arguments, workingDirectory.string());
    return Result(startError == 0 ? kStarted : FailureFromErrno(startError));
}
