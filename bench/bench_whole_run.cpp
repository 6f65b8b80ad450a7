// bench_whole_run: whole update runs of the program against curl fetching
// the same URLs from the same server in one process. See README.md.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchRelease.h"
#include "ProgramRun.h"
#include "ReleaseList.h"
#include "ServedRelease.h"

namespace fs = std::filesystem;

namespace {

struct Scenario {
    const char* name;
    int files;
    uint64_t fileSize;
    int rounds;  // of each measurement, the median reported
    std::vector<ServerKind> servers;
};

size_t FilesIn(const fs::path& directory)
{
    size_t count = 0;
    for (auto it = fs::directory_iterator(directory); it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

struct Measured {
    double runSeconds = 0;  // from the click on Start to the worker's end
    bool installed = false;
    long runPeakKiB = 0;
    double curlSeconds = 0;
    double curlSyncSeconds = 0;  // the one sync after curl's fetch
    bool fetched = false;
    long curlPeakKiB = 0;
};

Measured MeasureOnce(const Scenario& scenario, const fs::path& root, const fs::path& curlConfig)
{
    Measured measured;
    const fs::path client = root / "client";
    fs::remove_all(client);
    for (const char* directory : {"install", "config", "temp"})
        fs::create_directories(client / directory);
    // Each measurement starts with nothing of the others left to write.
    SyncAll();
    const ProgramRun ours = RunProgram(client);
    measured.runSeconds = ours.seconds;
    measured.installed = ours.done && FilesIn(client / "install") == static_cast<size_t>(scenario.files);
    measured.runPeakKiB = ours.peakKiB;
    fs::remove_all(client);

    fs::create_directories(client);
    SyncAll();
    const Child curl = Run({"curl", "-s", "-f", "-K", curlConfig.string()}, client.string());
    // What a durable download costs: the same fetch, then one sync.
    measured.curlSyncSeconds = SyncAll();
    measured.curlSeconds = curl.seconds;
    measured.fetched = curl.ok && FilesIn(client) == UrlsOfRun(scenario.files, BENCH_ENDPOINT_PORT).size();
    measured.curlPeakKiB = curl.peakKiB;
    fs::remove_all(client);
    return measured;
}

// The rounds alternate the program and curl, so that a disturbance of the
// machine falls on both; each time is the median of its rounds, each peak
// the highest.
Measured Measure(const Scenario& scenario, const fs::path& root, const fs::path& curlConfig)
{
    std::vector<double> run, curl, curlSync;
    Measured median;
    median.installed = median.fetched = true;
    for (int round = 0; round < scenario.rounds; ++round) {
        const Measured m = MeasureOnce(scenario, root, curlConfig);
        run.push_back(m.runSeconds);
        curl.push_back(m.curlSeconds);
        curlSync.push_back(m.curlSyncSeconds);
        median.installed = median.installed && m.installed;
        median.fetched = median.fetched && m.fetched;
        median.runPeakKiB = std::max(median.runPeakKiB, m.runPeakKiB);
        median.curlPeakKiB = std::max(median.curlPeakKiB, m.curlPeakKiB);
    }
    median.runSeconds = Median(run);
    median.curlSeconds = Median(curl);
    median.curlSyncSeconds = Median(curlSync);
    return median;
}

void Report(const Measured& m)
{
    const double lessPauses = m.runSeconds - kFixedPauses;
    const double durable = m.curlSeconds + m.curlSyncSeconds;
    std::printf("    run          %8.3f s (%.3f s less the pauses)  peak RSS %6.1f MiB  %s\n", m.runSeconds,
                lessPauses, m.runPeakKiB / 1024.0, m.installed ? "installed" : "NOT INSTALLED");
    std::printf("    curl         %8.3f s                             peak RSS %6.1f MiB  %s\n", m.curlSeconds,
                m.curlPeakKiB / 1024.0, m.fetched ? "fetched" : "FAILED");
    std::printf("    curl + sync  %8.3f s (%.3f s syncing)\n", durable, m.curlSyncSeconds);
    std::printf("    ratio, run less pauses / curl         %5.2f\n", lessPauses / m.curlSeconds);
    std::printf("    ratio, run less pauses / curl + sync  %5.2f\n", lessPauses / durable);
}

// The URLs of a run against `kind`. nginx serves the tree that
// --write-tree wrote, where each file lies by its content: its URLs are the
// ones the tree's list names.
std::vector<std::string> urlsOfRun(ServerKind kind, const Scenario& scenario, const fs::path& root)
{
    std::vector<std::string> urls = UrlsOfRun(scenario.files, BENCH_ENDPOINT_PORT);
    if (kind != ServerKind::Nginx)
        return urls;
    std::ifstream in(root / "server" / "site" / "update" / kOfferedVersion / "list.ini", std::ios::binary);
    const ReleaseList list = ReadReleaseList(std::string(std::istreambuf_iterator<char>(in), {}));
    urls.resize(2);  // the reply and the list
    for (const ListEntry& entry : list.entries)
        urls.emplace_back(entry.url);
    return urls;
}

void RunScenario(const Scenario& scenario, const fs::path& scratch)
{
    std::printf("%s: %d files of %llu bytes, median of %d rounds\n", scenario.name, scenario.files,
                static_cast<unsigned long long>(scenario.fileSize), scenario.rounds);
    std::fflush(stdout);
    const fs::path root = scratch / scenario.name;
    fs::remove_all(root);
    WriteNoiseFiles(root / "release", scenario.files, scenario.fileSize, 1);
    const fs::path curlConfig = root / "curl.config";
    for (ServerKind kind : scenario.servers) {
        std::printf("  %s\n", NameOf(kind));
        const ServedRelease server(kind, (root / "release").string(), kOfferedVersion, BENCH_ENDPOINT_PORT,
                                   "http://127.0.0.1:" + std::to_string(BENCH_ENDPOINT_PORT),
                                   (root / "server").string());
        if (server.Ready()) {
            WriteCurlConfig(curlConfig, urlsOfRun(kind, scenario, root));
            Report(Measure(scenario, root, curlConfig));
        } else {
            std::printf("    skipped: %s\n", server.Failure().c_str());
        }
        std::fflush(stdout);
    }
    fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv)
{
    // A directory of its own below the one given, which it removes at the end.
    const fs::path scratch = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "tavro-bench";
    fs::create_directories(scratch);
    const std::vector<ServerKind> all = {ServerKind::ReleaseServerKeepAlive, ServerKind::ReleaseServerClosingEach,
                                         ServerKind::Nginx};
    const std::vector<ServerKind> keepAlive = {ServerKind::ReleaseServerKeepAlive};
    const Scenario scenarios[] = {
        {"many-small", 1000, 16384, 5, all},
        {"one-large", 1, 256ull << 20, 3, all},
        {"tiny-10k", 10000, 1, 3, keepAlive},
        {"tiny-100k", 100000, 1, 1, keepAlive},
    };
    const std::string only = argc > 2 ? argv[2] : "";
    for (const Scenario& scenario : scenarios)
        if (only.empty() || only == scenario.name)
            RunScenario(scenario, scratch);
    fs::remove_all(scratch);
    return 0;
}
