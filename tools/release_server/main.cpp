// tavro-release-server: publishes a release to TAVROUpdate clients, or
// writes it as a static tree for another web server.
#include "BaseUrl.h"
#include "CommandLine.h"
#include "Release.h"
#include "ReleaseRoutes.h"
#include "ReleaseTree.h"
#include "RequestLog.h"
#include "httpfixture/Server.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>

using namespace release_server;

namespace {

void WriteTree(const Options& options)
{
    const Release release = LoadRelease(options.directory, options.version, options.baseUrl);
    WriteReleaseTree(release, options.treeDirectory);
    std::printf("%s/index.asp offers %s: %s\n", options.treeDirectory.c_str(), options.version.c_str(),
                ListUrl(release).c_str());
}

void Serve(const Options& options)
{
    // Blocked before the server's threads start, so they inherit the mask
    // and the signals reach only sigwait below.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    httpfixture::Server server(static_cast<uint16_t>(options.port), options.bind, options.connections);
    const std::string address = BaseUrlOf(options.bind, server.Port());
    const Release release =
        LoadRelease(options.directory, options.version, options.baseUrl.empty() ? address : options.baseUrl);
    LogRequestsToStdout(server);
    ServeRelease(server, release);
    std::printf("listening on %s\n", address.c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&endSignals, &received);
}

}  // namespace

int main(int argc, char** argv)
{
    const auto options = ParseCommandLine(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        if (options->treeDirectory.empty())
            Serve(*options);
        else
            WriteTree(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavro-release-server: %s\n", error.what());
        return 1;
    }
    return 0;
}
