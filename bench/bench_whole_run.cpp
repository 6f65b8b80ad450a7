// bench_whole_run: whole update runs of the program against curl fetching
// the same URLs from the same server in one process. See README.md.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "ServedRelease.h"

namespace fs = std::filesystem;

namespace {

// The run's fixed pauses: ten progress steps 100 ms apart, and 100 ms after the list.
constexpr double kFixedPauses = 1.1;
constexpr char kVersion[] = "2.0.1.0";

struct Scenario {
    const char* name;
    int files;
    uint64_t fileSize;
    int rounds;  // of each measurement, the median reported
    std::vector<ServerKind> servers;
};

std::string FileName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "file%06d.dat", index);
    return name;
}

// `scenario.files` files of `scenario.fileSize` bytes of noise, in `directory`.
void WriteRelease(const Scenario& scenario, const fs::path& directory)
{
    fs::create_directories(directory);
    std::mt19937 noise(1);
    std::string chunk(std::min<uint64_t>(scenario.fileSize, 1 << 20), '\0');
    for (char& byte : chunk)
        byte = static_cast<char>(noise());
    for (int i = 1; i <= scenario.files; ++i) {
        chunk[0] = static_cast<char>(i);  // neighbours differ
        std::ofstream out(directory / FileName(i), std::ios::binary);
        for (uint64_t left = scenario.fileSize; left > 0;) {
            const uint64_t part = std::min<uint64_t>(left, chunk.size());
            out.write(chunk.data(), static_cast<std::streamsize>(part));
            left -= part;
        }
    }
}

// What the program fetches in a run, in its order.
std::vector<std::string> UrlsOfRun(const Scenario& scenario)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(BENCH_ENDPOINT_PORT);
    std::vector<std::string> urls = {base + "/index.asp?action=Auto", base + "/update/" + kVersion + "/list.ini"};
    for (int i = 1; i <= scenario.files; ++i)
        urls.push_back(base + "/update/" + kVersion + "/files/" + FileName(i));
    return urls;
}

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
    const Child ours = Run({BENCH_CHILD_PATH}, (client / "install").string(),
                           {{"XDG_CONFIG_HOME", (client / "config").string()}, {"TMPDIR", (client / "temp").string()}});
    int done = 0;
    std::sscanf(ours.output.c_str(), "seconds=%lf done=%d", &measured.runSeconds, &done);
    measured.installed = ours.ok && done == 1 && FilesIn(client / "install") == static_cast<size_t>(scenario.files);
    measured.runPeakKiB = ours.peakKiB;
    fs::remove_all(client);

    fs::create_directories(client);
    SyncAll();
    const Child curl = Run({"curl", "-s", "-f", "-K", curlConfig.string()}, client.string());
    // What a durable download costs: the same fetch, then one sync.
    measured.curlSyncSeconds = SyncAll();
    measured.curlSeconds = curl.seconds;
    measured.fetched = curl.ok && FilesIn(client) == UrlsOfRun(scenario).size();
    measured.curlPeakKiB = curl.peakKiB;
    fs::remove_all(client);
    return measured;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

void RunScenario(const Scenario& scenario, const fs::path& scratch)
{
    std::printf("%s: %d files of %llu bytes, median of %d rounds\n", scenario.name, scenario.files,
                static_cast<unsigned long long>(scenario.fileSize), scenario.rounds);
    std::fflush(stdout);
    const fs::path root = scratch / scenario.name;
    fs::remove_all(root);
    WriteRelease(scenario, root / "release");
    // curl takes the URLs from a file: 100,000 of them do not fit a command line.
    const fs::path curlConfig = root / "curl.config";
    {
        std::ofstream config(curlConfig);
        size_t index = 0;
        for (const std::string& url : UrlsOfRun(scenario))
            config << "url = \"" << url << "\"\noutput = \"out" << index++ << "\"\n";
    }
    for (ServerKind kind : scenario.servers) {
        std::printf("  %s\n", NameOf(kind));
        const ServedRelease server(kind, (root / "release").string(), kVersion, BENCH_ENDPOINT_PORT,
                                   (root / "server").string());
        if (server.Ready())
            Report(Measure(scenario, root, curlConfig));
        else
            std::printf("    skipped: %s\n", server.Failure().c_str());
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
