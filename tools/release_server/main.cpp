// tavro-release-server: publishes a release to TAVROUpdate clients, or
// writes its update list for another web server.
#include "BaseUrl.h"
#include "CommandLine.h"
#include "Release.h"
#include "ReleaseRoutes.h"
#include "ReleaseTexts.h"
#include "RequestLog.h"
#include "httpfixture/Server.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <pthread.h>
#include <stdexcept>

using namespace release_server;

namespace {

void WriteList(const Options& options)
{
    const Release release = LoadRelease(options.directory, options.version, options.baseUrl);
    std::ofstream file(options.listFile, std::ios::binary | std::ios::trunc);
    file << UpdateList(release);
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + options.listFile);
    std::printf("%s\n", VersionReply(release).c_str());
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

    httpfixture::Server server(static_cast<uint16_t>(options.port), options.bind);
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
        if (options->listFile.empty())
            Serve(*options);
        else
            WriteList(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavro-release-server: %s\n", error.what());
        return 1;
    }
    return 0;
}
