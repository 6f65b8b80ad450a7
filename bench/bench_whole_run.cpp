// bench_whole_run: whole update runs of the program against curl fetching
// the same URLs, each transfer on a connection of its own. See README.md.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildOutcome.h"
#include "httpfixture/Reply.h"
#include "httpfixture/Server.h"
#include "update_list/UpdateList.h"

namespace fs = std::filesystem;

namespace {

// The run's fixed pauses: ten progress steps 100 ms apart, and 100 ms after the list.
constexpr double kFixedPauses = 1.1;

struct Child : ChildOutcome {
    std::string output;
};

// Runs `argv` with `directory` as its current directory and `environment`
// added; collects its first line of output, wall time and peak memory.
Child Run(const std::vector<std::string>& argv, const std::string& directory,
          const std::vector<std::pair<std::string, std::string>>& environment)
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
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    char buffer[256];
    ssize_t count;
    while ((count = read(out[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(count));
    close(out[0]);
    static_cast<ChildOutcome&>(result) = WaitForChild(child, start);
    return result;
}

struct Scenario {
    const char* name;
    int files;
    uint64_t fileSize;
};

void RunScenario(const Scenario& scenario, const fs::path& scratch)
{
    httpfixture::Server server(BENCH_ENDPOINT_PORT);
    update_list::UpdateList list{{}, "2.0.1.0"};
    std::vector<std::string> urls = {server.Url("/index.asp?action=Auto"), server.Url("/list.ini")};
    for (int i = 1; i <= scenario.files; ++i) {
        const std::string path = "/files/file" + std::to_string(i) + ".dat";
        server.Route(path, httpfixture::Reply::Generated(scenario.fileSize));
        list.files.push_back({server.Url(path)});
        urls.push_back(server.Url(path));
    }
    server.Route("/index.asp", httpfixture::Reply::Body(update_list::VersionReply("2.0.1.0", server.Url("/list.ini"))));
    server.Route("/list.ini", httpfixture::Reply::Body(update_list::ListText(list)));

    const fs::path root = scratch / scenario.name;
    fs::remove_all(root);
    for (const char* directory : {"install", "config", "temp", "curl", "curl-sync"})
        fs::create_directories(root / directory);
    // Each measurement starts with nothing of the others left to write.
    const std::vector<std::string> sync = {"sync"};
    Run(sync, root.string(), {});
    const Child ours = Run({BENCH_CHILD_PATH}, (root / "install").string(),
                           {{"XDG_CONFIG_HOME", (root / "config").string()}, {"TMPDIR", (root / "temp").string()}});

    std::vector<std::string> curl = {"curl", "-s", "-f", "-H", "Connection: close"};
    for (size_t i = 0; i < urls.size(); ++i) {
        curl.push_back(urls[i]);
        curl.push_back("-o");
        curl.push_back("out" + std::to_string(i));
    }
    Run(sync, root.string(), {});
    const Child theirs = Run(curl, (root / "curl").string(), {});
    // What a durable download costs: the same fetch, then one sync.
    Run(sync, root.string(), {});
    const Child theirsFetched = Run(curl, (root / "curl-sync").string(), {});
    const Child theirsSynced = Run(sync, root.string(), {});
    const double durableSeconds = theirsFetched.seconds + theirsSynced.seconds;

    double runSeconds = 0;
    int done = 0;
    std::sscanf(ours.output.c_str(), "seconds=%lf done=%d", &runSeconds, &done);
    const double runLessPauses = runSeconds - kFixedPauses;
    std::printf("%s: %d files of %llu bytes\n", scenario.name, scenario.files,
                static_cast<unsigned long long>(scenario.fileSize));
    std::printf("  run          %7.3f s (%.3f s less the pauses)  peak RSS %6.1f MiB  %s\n", runSeconds,
                runLessPauses, ours.peakKiB / 1024.0, done ? "installed" : "NOT INSTALLED");
    std::printf("  curl         %7.3f s                             peak RSS %6.1f MiB  %s\n", theirs.seconds,
                theirs.peakKiB / 1024.0, theirs.ok ? "fetched" : "FAILED");
    std::printf("  curl + sync  %7.3f s (%.3f s fetching, %.3f s syncing)  %s\n", durableSeconds,
                theirsFetched.seconds, theirsSynced.seconds, theirsFetched.ok && theirsSynced.ok ? "fetched" : "FAILED");
    std::printf("  ratio (run less pauses / curl)        %.2f\n", runLessPauses / theirs.seconds);
    std::printf("  ratio (run less pauses / curl + sync) %.2f\n", runLessPauses / durableSeconds);
    fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path scratch = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tavro-bench";
    fs::create_directories(scratch);
    const Scenario scenarios[] = {{"many-small", 1000, 16384}, {"one-large", 1, 256ull << 20}};
    for (const Scenario& scenario : scenarios)
        RunScenario(scenario, scratch);
    fs::remove_all(scratch);
    return 0;
}
