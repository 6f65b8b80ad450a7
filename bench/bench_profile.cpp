// bench_profile: reading every entry of a long update list one call at a
// time, our profile engine against the system's own functions under Wine.
// See README.md.
#include "ChildOutcome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kEntryCounts[] = {10000, 100000};
const char kFileUrl[] = "http://update.tavro.example/update/files/";
const char kVersion[] = "2.0.1.0";
// Ours is timed as the median of a few rounds; Wine's takes minutes, once.
constexpr int kOurRounds = 5;

struct Reads {
    ChildOutcome process;
    int entries = -1;
    unsigned long long bytes = 0;
    double seconds = 0;  // the reads alone, as the reader timed them
};

// An update list as the release server writes it; the bytes of every value
// a reader gets back from it.
unsigned long long WriteList(const std::string& path, int count)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Version]\r\nMaxF=" << count << "\r\n";
    unsigned long long bytes = 0;
    for (int index = 1; index <= count; ++index) {
        const std::string url = kFileUrl + std::string("player-part") + std::to_string(index) + ".dat";
        out << "f" << index << "=" << url << "\r\n";
        bytes += url.size();
    }
    out << "Ver=" << kVersion << "\r\n";
    return bytes + sizeof kVersion - 1;
}

// Runs `argv` with `environment` added; its standard output holds what
// bench_profile_reads prints. Its standard error is dropped, so that Wine's
// remarks stay out of the figures.
Reads RunReader(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    Reads reads;
    int out[2];
    if (::pipe(out) != 0)
        return reads;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        std::freopen("/dev/null", "w", stderr);
        ::close(out[0]);
        ::close(out[1]);
        for (const std::string& variable : environment)
            ::putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> arguments;
        for (const std::string& argument : argv)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        _exit(127);
    }
    ::close(out[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t count; (count = ::read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<size_t>(count));
    ::close(out[0]);
    reads.process = WaitForChild(child, start);
    if (std::sscanf(printed.c_str(), "%d %llu %lf", &reads.entries, &reads.bytes, &reads.seconds) != 3)
        reads.entries = -1;
    return reads;
}

// The round of median time, with the highest peak memory of all rounds.
Reads Median(std::vector<Reads> rounds)
{
    long peakKiB = 0;
    for (const Reads& round : rounds)
        peakKiB = std::max(peakKiB, round.process.peakKiB);
    std::sort(rounds.begin(), rounds.end(), [](const Reads& a, const Reads& b) { return a.seconds < b.seconds; });
    Reads median = rounds[rounds.size() / 2];
    median.process.peakKiB = peakKiB;
    return median;
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "";
    for (size_t begin = 0; begin <= directories.size();) {
        const size_t end = std::min(directories.find(':', begin), directories.size());
        const std::string candidate = directories.substr(begin, end - begin) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// "Z:\..." for a Linux path: Wine's drive Z: is the root.
std::string WindowsPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

void Report(const char* name, const Reads& reads)
{
    std::printf("  %-12s %10.3f s %10.3f s %10.1f MiB\n", name, reads.seconds, reads.process.seconds,
                reads.process.peakKiB / 1024.0);
}

// Whether the reader read the whole list right.
bool ReadAll(const char* name, const Reads& reads, int count, unsigned long long bytes)
{
    if (reads.process.ok && reads.entries == count && reads.bytes == bytes)
        return true;
    std::fprintf(stderr, "bench_profile: %s read %d entries and %llu bytes of %d and %llu\n", name, reads.entries,
                 reads.bytes, count, bytes);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = argc > 1 ? argv[1] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    const fs::path directory = base / ("tavro-bench-profile-" + std::to_string(::getpid()));
    fs::create_directories(directory);

    const bool wine = OnPath("wine") && ::access(BENCH_WINDOWS_READER_PATH, R_OK) == 0;
    // A prefix of our own, thrown away at the end; the reader is a 32-bit
    // program.
    const std::vector<std::string> wineEnvironment = {"WINEPREFIX=" + (directory / "wine-prefix").string(),
                                                      "WINEARCH=win32", "WINEDEBUG=-all",
                                                      "WINEDLLOVERRIDES=mscoree,mshtml="};
    if (wine) {
        std::printf("making a Wine prefix in %s\n", directory.c_str());
        RunReader({"wineboot", "-i"}, wineEnvironment);
    } else {
        std::printf("Wine's own functions are not measured: this needs wine on PATH and %s\n"
                    "  (cmake --preset windows && cmake --build --preset windows --target bench_profile_reads)\n",
                    BENCH_WINDOWS_READER_PATH);
    }

    bool ok = true;
    const std::string empty = (directory / "empty.ini").string();
    WriteList(empty, 0);
    const Reads ourBase = RunReader({BENCH_READER_PATH, empty}, {});
    std::printf("peak RSS of a reader of an empty list: ours %.1f MiB", ourBase.process.peakKiB / 1024.0);
    if (wine) {
        const Reads wineBase = RunReader({"wine", BENCH_WINDOWS_READER_PATH, WindowsPath(empty)}, wineEnvironment);
        std::printf(", Wine %.1f MiB", wineBase.process.peakKiB / 1024.0);
    }
    std::printf("\n");

    for (const int count : kEntryCounts) {
        const std::string list = (directory / ("list-" + std::to_string(count) + ".ini")).string();
        const unsigned long long bytes = WriteList(list, count);
        struct stat status {};
        ::stat(list.c_str(), &status);
        std::printf("\nupdate list of %d entries, %.1f MiB, CRLF; MaxF, f1..f%d one call each, Ver\n", count,
                    status.st_size / 1048576.0, count);
        std::printf("  %-12s %12s %12s %14s\n", "", "reads", "process", "peak RSS");

        std::vector<Reads> rounds;
        for (int round = 0; round < kOurRounds; ++round)
            rounds.push_back(RunReader({BENCH_READER_PATH, list}, {}));
        const Reads ours = Median(rounds);
        ok = ReadAll("our engine", ours, count, bytes) && ok;
        Report("ours", ours);
        if (!wine)
            continue;
        const Reads theirs = RunReader({"wine", BENCH_WINDOWS_READER_PATH, WindowsPath(list)}, wineEnvironment);
        ok = ReadAll("Wine", theirs, count, bytes) && ok;
        Report("Wine", theirs);
        std::printf("  ratio (Wine / ours) %.1f\n", theirs.seconds / ours.seconds);
    }

    if (wine) {
        RunReader({"wineserver", "-k"}, wineEnvironment);
        RunReader({"wineserver", "-w"}, wineEnvironment);
    }
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    return ok ? 0 : 1;
}
