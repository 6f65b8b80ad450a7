// bench_download: our download against curl's, same server, same body.
// See README.md.
#include "ChildOutcome.h"
#include "Crypto.h"
#include "FileCheck.h"
#include "HttpTransfer.h"
#include "httpfixture/Reply.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long kBodySize = 536870912;  // 512 MiB
// Rounds alternate ours and curl's; the median round of each is reported,
// so one disturbed run does not decide the ratio.
constexpr int kRounds = 5;

using Run = ChildOutcome;

// Starts tavro-test-server serving /big; its port, or 0.
int StartServer(pid_t& server)
{
    int out[2];
    if (pipe(out) != 0)
        return 0;
    server = fork();
    if (server == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::string body = "/big=" + std::to_string(kBodySize);
        execl(TEST_SERVER_PATH, TEST_SERVER_PATH, "--generate", body.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    unsigned port = 0;
    if (lines == nullptr || std::fscanf(lines, "listening on %u", &port) != 1)
        port = 0;
    if (lines != nullptr)
        std::fclose(lines);
    return static_cast<int>(port);
}

// Runs `body` in a child process; its wall time and peak resident memory.
template <class Body>
Run InChild(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    return WaitForChild(child, start);
}

bool HasBodySize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && info.st_size == kBodySize;
}

// The run of median time, with the highest peak memory of all runs.
Run Median(std::vector<Run> runs)
{
    long peakKiB = 0;
    for (const Run& run : runs)
        peakKiB = std::max(peakKiB, run.peakKiB);
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run median = runs[runs.size() / 2];
    median.peakKiB = peakKiB;
    return median;
}

// What a listed file of the body names: its size and SHA-256, as a list
// signed for a program with a key must.
ExpectedFile ListedBody()
{
    crypto::Sha256 hash;
    std::vector<char> block(65536);
    for (long long at = 0; at < kBodySize; at += static_cast<long long>(block.size())) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(httpfixture::GeneratedByte(static_cast<uint64_t>(at) + i));
        hash.Update(block.data(), block.size());
    }
    return {static_cast<uint64_t>(kBodySize), hash.Finish()};
}

void Report(const char* name, const Run& run)
{
    std::printf("%-26s %8.1f MiB/s  %6.2f s  CPU %5.2f s  peak RSS %7.1f MiB\n", name,
                kBodySize / 1048576.0 / run.seconds, run.seconds, run.cpuSeconds, run.peakKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string directory = argc > 1 ? argv[1] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    std::string ours = directory + "/bench_download.ours";
    std::string theirs = directory + "/bench_download.curl";

    pid_t server = 0;
    int port = StartServer(server);
    if (port == 0) {
        std::fprintf(stderr, "bench_download: %s did not start\n", TEST_SERVER_PATH);
        return 1;
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big";

    const ExpectedFile listed = ListedBody();
    std::vector<Run> ourRuns;
    std::vector<Run> checkedRuns;
    std::vector<Run> curlRuns;
    bool ok = listed.sha256.has_value();
    for (int round = 0; round < kRounds && ok; ++round) {
        ourRuns.push_back(InChild([&] { return DownloadUrlToFile(url.c_str(), ours.c_str()) == 0 ? 0 : 1; }));
        ok = ourRuns.back().ok && HasBodySize(ours);
        unlink(ours.c_str());
        // The download of a listed file, sized and hashed as it arrives.
        checkedRuns.push_back(InChild([&] {
            FileCheck check(listed);
            return DownloadUrlToFile(url.c_str(), ours.c_str(), kNoSizeLimit, check) == 0 ? 0 : 1;
        }));
        ok = ok && checkedRuns.back().ok && HasBodySize(ours);
        unlink(ours.c_str());
        curlRuns.push_back(InChild([&] {
            execlp("curl", "curl", "-s", "-o", theirs.c_str(), url.c_str(), static_cast<char*>(nullptr));
            return 127;
        }));
        ok = ok && curlRuns.back().ok && HasBodySize(theirs);
        unlink(theirs.c_str());
    }

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    if (!ok) {
        std::fprintf(stderr, "bench_download: a download failed or stored the wrong size\n");
        return 1;
    }
    Run ourRun = Median(ourRuns);
    Run checkedRun = Median(checkedRuns);
    Run curlRun = Median(curlRuns);
    std::printf("512 MiB from %s into %s, median of %d rounds\n", url.c_str(), directory.c_str(), kRounds);
    Report("DownloadUrlToFile", ourRun);
    Report("DownloadUrlToFile, checked", checkedRun);
    Report("curl", curlRun);
    std::printf("ratio (ours / curl) %.2f\n", curlRun.seconds / ourRun.seconds);
    std::printf("ratio (checked / curl) %.2f\n", curlRun.seconds / checkedRun.seconds);
    return 0;
}
