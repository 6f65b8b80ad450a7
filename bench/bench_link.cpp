// bench_link: whole update runs of the program over a link with latency,
// against curl and rsync over the same link. See README.md.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchRelease.h"
#include "DelayProxy.h"
#include "ProgramRun.h"
#include "RsyncModule.h"
#include "ServedRelease.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program's endpoint is the proxy in front of the release server;
// rsync's daemon has a proxy of its own.
constexpr uint16_t kProxyPort = BENCH_ENDPOINT_PORT;
constexpr uint16_t kServerPort = BENCH_ENDPOINT_PORT + 1;
constexpr uint16_t kRsyncProxyPort = BENCH_ENDPOINT_PORT + 2;
constexpr uint16_t kRsyncPort = BENCH_ENDPOINT_PORT + 3;

enum class Client { Program, Curl, Rsync };

const char* NameOf(Client client)
{
    switch (client) {
    case Client::Program:
        return "program";
    case Client::Curl:
        return "curl";
    case Client::Rsync:
        return "rsync";
    }
    return "";
}

// What a client holds before its run.
enum class Before {
    // Nothing at all.
    Nothing,
    // Every file of the release, `changed` of them with other bytes and an
    // older time, as the last version installed them.
    OldRelease,
    // The same, the `changed` files differing in 64 bytes only, as a small
    // fix changes a program.
    PatchedRelease,
    // Nothing; the program's run follows one whose link was lost once half
    // the release's bytes had come.
    CutDownload,
};

struct Row {
    const char* name;  // to run it alone
    const char* sentence;
    int files;
    uint64_t fileSize;
    Before before;
    int changed;
    LinkShape link;
    int rounds;  // of each client, alternating; the median reported
    std::vector<Client> clients;
    // nginx serves the tree that --write-tree writes, the installed
    // version in it before the release, as publishers host it; the
    // release server names no earlier version, and curl's URLs are its.
    ServerKind server = ServerKind::Nginx;
};

const LinkShape k10msEachWay{10ms};
const LinkShape k10msEachWayAt10MBs{10ms, 10'000'000};
const LinkShape kLoopback{0ms};
const std::vector<Client> kAll = {Client::Program, Client::Curl, Client::Rsync};
const std::vector<Client> kProgramAndRsync = {Client::Program, Client::Rsync};

const Row kRows[] = {
    {"fresh-1000", "1000 files of 16 KiB, nothing installed; 10 ms each way, no limit", 1000, 16384,
     Before::Nothing, 0, k10msEachWay, 5, kProgramAndRsync},
    {"small", "1000 files of 16 KiB, 10 rewritten since the installed version; 10 ms each way, no limit", 1000,
     16384, Before::OldRelease, 10, k10msEachWay, 5, kProgramAndRsync},
    {"small-patched", "1000 files of 16 KiB, 10 with 64 bytes changed since the installed version; 10 ms each way",
     1000, 16384, Before::PatchedRelease, 10, k10msEachWay, 5, kProgramAndRsync},
    {"small-10MBs", "1000 files of 16 KiB, 10 rewritten since the installed version; 10 ms each way, 10 MB/s", 1000,
     16384, Before::OldRelease, 10, k10msEachWayAt10MBs, 5, kProgramAndRsync},
    {"in-place-50k", "50,000 files of 1 KiB, all in place; loopback", 50000, 1024, Before::OldRelease, 0, kLoopback,
     3, kProgramAndRsync},
    {"large-in-place", "one file of 256 MiB, already in place; 10 ms each way, 10 MB/s", 1, 256ull << 20,
     Before::OldRelease, 0, k10msEachWayAt10MBs, 3, kAll, ServerKind::ReleaseServerKeepAlive},
    {"large-resumed", "one file of 256 MiB, its download cut at half and resumed; 10 ms each way, 10 MB/s", 1,
     256ull << 20, Before::CutDownload, 0, k10msEachWayAt10MBs, 3, {Client::Program},
     ServerKind::ReleaseServerKeepAlive},
};

// Whether the tree holds the installed files as kInstalledVersion, and
// the client's record names it: where files changed, so that patches and
// a bundle start from it. Where none did, the record names no version and
// the run has nothing to fetch all the same.
bool HoldsInstalledVersion(const Row& row)
{
    return row.server == ServerKind::Nginx && row.changed > 0 &&
           (row.before == Before::OldRelease || row.before == Before::PatchedRelease);
}

bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(a, error);
    if (size != fs::file_size(b, error) || error)
        return false;
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    // No larger than the file: 50,000 small files are checked after each run.
    const size_t chunk = static_cast<size_t>(std::min<uintmax_t>(std::max<uintmax_t>(size, 1), 1 << 20));
    std::vector<char> one(chunk), other(chunk);
    while (left && right) {
        left.read(one.data(), static_cast<std::streamsize>(one.size()));
        right.read(other.data(), static_cast<std::streamsize>(other.size()));
        if (left.gcount() != right.gcount() || !std::equal(one.begin(), one.begin() + left.gcount(), other.begin()))
            return false;
    }
    return true;
}

// Whether `directory` holds the release's files, byte for byte, and nothing else.
bool HoldsRelease(const fs::path& directory, const fs::path& release)
{
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        ++files;
        if (!SameBytes(entry.path(), release / entry.path().filename()))
            return false;
    }
    return files == static_cast<size_t>(std::distance(fs::directory_iterator(release), fs::directory_iterator()));
}

// A copy that keeps the files' times, which rsync compares before bytes.
bool CopyTree(const fs::path& from, const fs::path& to)
{
    return Run({"cp", "-a", from.string(), to.string()}).ok;
}

struct Measured {
    double seconds = 0;
    uint64_t bytes = 0;  // received by the client
    bool ok = false;
};

Measured MeasureProgram(const Row& row, const fs::path& root)
{
    const fs::path client = root / "client";
    fs::remove_all(client);
    for (const char* directory : {"config", "temp"})
        fs::create_directories(client / directory);
    CopyTree(root / "installed", client / "install");
    if (HoldsInstalledVersion(row))
        std::ofstream(client / "config" / "TAVROUpdate.ini", std::ios::binary)
            << "[Version]\r\nVer=" << kInstalledVersion << "\r\n";
    // A run whose link is lost must fail, or the next has nothing to resume.
    bool cut = true;
    if (row.before == Before::CutDownload) {
        LinkShape lost = row.link;
        lost.lostAfter = static_cast<uint64_t>(row.files) * row.fileSize / 2;
        const DelayProxy link(kProxyPort, kServerPort, lost);
        cut = link.Ready() && !RunProgram(client).done;
    }
    // Each measurement starts with nothing of the others left to write.
    SyncAll();
    Measured measured;
    {
        const DelayProxy link(kProxyPort, kServerPort, row.link);
        const ProgramRun run = RunProgram(client);
        measured = {run.seconds, link.BytesToClients(), cut && link.Ready() && run.done};
    }
    measured.ok = measured.ok && HoldsRelease(client / "install", root / "release");
    fs::remove_all(client);
    return measured;
}

Measured MeasureCurl(const Row& row, const fs::path& root)
{
    const fs::path client = root / "client";
    fs::remove_all(client);
    fs::create_directories(client);
    SyncAll();
    Measured measured;
    {
        const DelayProxy link(kProxyPort, kServerPort, row.link);
        const Child curl = Run({"curl", "-s", "-f", "-K", (root / "curl.config").string()}, client.string());
        measured = {curl.seconds, link.BytesToClients(), link.Ready() && curl.ok};
    }
    // out0 and out1 are the version reply and the list.
    for (int i = 1; i <= row.files; ++i) {
        const fs::path fetched = client / ("out" + std::to_string(i + 1));
        measured.ok = measured.ok && SameBytes(fetched, root / "release" / FileName(i));
    }
    fs::remove_all(client);
    return measured;
}

Measured MeasureRsync(const Row& row, const fs::path& root)
{
    const fs::path client = root / "client";
    fs::remove_all(client);
    CopyTree(root / "installed", client);
    SyncAll();
    Measured measured;
    {
        const DelayProxy link(kRsyncProxyPort, kRsyncPort, row.link);
        const Child rsync = Run({"rsync", "-a", RsyncModule::Url(kRsyncProxyPort), client.string() + "/"});
        measured = {rsync.seconds, link.BytesToClients(), link.Ready() && rsync.ok};
    }
    measured.ok = measured.ok && HoldsRelease(client, root / "release");
    fs::remove_all(client);
    return measured;
}

Measured MeasureOnce(Client client, const Row& row, const fs::path& root)
{
    switch (client) {
    case Client::Program:
        return MeasureProgram(row, root);
    case Client::Curl:
        return MeasureCurl(row, root);
    case Client::Rsync:
        return MeasureRsync(row, root);
    }
    return {};
}

// The release's files, with times of their own as a build leaves them: one
// second apart, not on a whole second. rsync lists each file's time, so
// its bytes depend on them.
void WriteRelease(const Row& row, const fs::path& release)
{
    WriteNoiseFiles(release, row.files, row.fileSize, 1);
    const auto built = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - 24h);
    for (int i = 1; i <= row.files; ++i)
        fs::last_write_time(release / FileName(i), built + i * 1s + 250ms);
    fs::last_write_time(release, built);
}

// What a client held before its runs: the old release, or nothing.
void WriteInstalled(const Row& row, const fs::path& root)
{
    const fs::path installed = root / "installed";
    if (row.before == Before::CutDownload || row.before == Before::Nothing) {
        fs::create_directories(installed);
        return;
    }
    CopyTree(root / "release", installed);
    if (row.changed == 0)
        return;
    const int step = row.files / row.changed;
    if (row.before == Before::OldRelease)
        WriteNoiseFiles(installed, row.files, row.fileSize, 2, step);
    for (int i = step; i <= row.files && row.before == Before::PatchedRelease; i += step) {
        std::fstream file(installed / FileName(i), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(row.fileSize / 2));
        file << std::string(64, 'x');
    }
    for (int i = step; i <= row.files; i += step)
        fs::last_write_time(installed / FileName(i), fs::last_write_time(root / "release" / FileName(i)) - 1h);
}

struct Rounds {
    std::vector<double> seconds;
    std::vector<double> bytes;
    bool ok = true;
};

void Report(Client client, const Rounds& rounds)
{
    const auto [fewestSeconds, mostSeconds] = std::minmax_element(rounds.seconds.begin(), rounds.seconds.end());
    const auto [fewestBytes, mostBytes] = std::minmax_element(rounds.bytes.begin(), rounds.bytes.end());
    // The program's time is given less its fixed pauses.
    const double pauses = client == Client::Program ? kFixedPauses : 0;
    std::printf("    %-8s %-16s %8.3f s (%.3f to %.3f)  %12s bytes", NameOf(client),
                pauses > 0 ? "less the pauses" : "", Median(rounds.seconds) - pauses, *fewestSeconds - pauses,
                *mostSeconds - pauses, Grouped(Median(rounds.bytes)).c_str());
    if (*fewestBytes != *mostBytes)
        std::printf(" (%s to %s)", Grouped(*fewestBytes).c_str(), Grouped(*mostBytes).c_str());
    std::printf("  %s\n", rounds.ok ? "in place" : "FAILED");
}

void ReportRatios(const Row& row, std::map<Client, Rounds>& measured)
{
    if (measured.count(Client::Program) == 0)
        return;
    const double program = Median(measured[Client::Program].seconds) - kFixedPauses;
    const double programBytes = Median(measured[Client::Program].bytes);
    if (measured.count(Client::Curl) != 0) {
        const double curl = Median(measured[Client::Curl].seconds);
        std::printf("    program less pauses / curl time    %8.2f\n", program / curl);
    }
    if (measured.count(Client::Rsync) != 0) {
        const double rsync = Median(measured[Client::Rsync].seconds);
        const double rsyncBytes = Median(measured[Client::Rsync].bytes);
        std::printf("    program less pauses / rsync time   %8.2f\n", program / rsync);
        std::printf("    program bytes / rsync bytes        %8.2f\n", programBytes / rsyncBytes);
        std::printf("row %s: time ratio %.2f, bytes ratio %.2f\n", row.name, program / rsync, programBytes / rsyncBytes);
    }
    std::printf("    program bytes / the release's      %8.2f\n",
                programBytes / (static_cast<double>(row.files) * static_cast<double>(row.fileSize)));
}

void RunRow(const Row& row, const fs::path& scratch)
{
    std::printf("%s (median of %d rounds, least to most)\n", row.sentence, row.rounds);
    std::fflush(stdout);
    const fs::path root = scratch / row.name;
    fs::remove_all(root);
    WriteRelease(row, root / "release");
    WriteInstalled(row, root);
    if (row.server != ServerKind::Nginx)
        WriteCurlConfig(root / "curl.config", UrlsOfRun(row.files, kProxyPort));
    std::vector<Client> clients = row.clients;
    for (uint16_t port : {kProxyPort, kRsyncProxyPort})
        if (Accepts(port)) {
            std::printf("    skipped: something already listens on 127.0.0.1:%u\n", port);
            return;
        }
    const ServedRelease server(row.server, (root / "release").string(), kOfferedVersion, kServerPort,
                               "http://127.0.0.1:" + std::to_string(kProxyPort), (root / "server").string(),
                               HoldsInstalledVersion(row) ? (root / "installed").string() : "");
    if (!server.Ready()) {
        std::printf("    skipped: %s\n", server.Failure().c_str());
        return;
    }
    std::unique_ptr<RsyncModule> rsyncd;
    if (std::find(clients.begin(), clients.end(), Client::Rsync) != clients.end()) {
        rsyncd = std::make_unique<RsyncModule>((root / "release").string(), kRsyncPort, (root / "rsyncd").string());
        if (!rsyncd->Ready()) {
            std::printf("    rsync skipped: %s\n", rsyncd->Failure().c_str());
            clients.erase(std::find(clients.begin(), clients.end(), Client::Rsync));
        }
    }
    // The rounds alternate the clients, so that a disturbance of the
    // machine falls on all of them.
    std::map<Client, Rounds> measured;
    for (int round = 0; round < row.rounds; ++round)
        for (Client client : clients) {
            const Measured once = MeasureOnce(client, row, root);
            Rounds& rounds = measured[client];
            rounds.seconds.push_back(once.seconds);
            rounds.bytes.push_back(static_cast<double>(once.bytes));
            rounds.ok = rounds.ok && once.ok;
        }
    for (Client client : clients)
        Report(client, measured[client]);
    ReportRatios(row, measured);
    std::fflush(stdout);
    fs::remove_all(root);
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv)
{
    // A directory of its own below the one given, which it removes at the end.
    const fs::path scratch = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "tavro-bench-link";
    fs::create_directories(scratch);
    const std::string only = argc > 2 ? argv[2] : "";
    std::printf("load average %s\n", LoadAverage().c_str());
    for (const Row& row : kRows)
        if (only.empty() || only == row.name)
            RunRow(row, scratch);
    std::printf("load average %s\n", LoadAverage().c_str());
    fs::remove_all(scratch);
    return 0;
}
