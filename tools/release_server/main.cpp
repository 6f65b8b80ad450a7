// tavro-release-server: publishes a release to TAVROUpdate clients, or
// writes it as a static tree, or only its update list, for another web
// server; signs the lists with the publisher's key when given one.
#include "BaseUrl.h"
#include "CommandLine.h"
#include "PlacedFile.h"
#include "Release.h"
#include "ReleaseRoutes.h"
#include "ReleaseTexts.h"
#include "ReleaseTree.h"
#include "RequestLog.h"
#include "SigningKeyFile.h"
#include "VersionOrder.h"
#include "httpfixture/Server.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>

using namespace release_server;

namespace {

ListSigning SigningOf(const Options& options)
{
    if (options.signingKey.empty())
        return {};
    auto key = std::make_shared<update_list::SigningKey>(OpenSigningKey(options.signingKey));
    return {[key](const std::string& bytes) { return key->Sign(bytes); },
            options.validDays.value_or(kDefaultValidDays)};
}

void PrintPublicKey(const Options& options)
{
    std::printf("%s\n", OpenSigningKey(options.signingKey).PublicKeyText().c_str());
}

void Warn(const std::string& warning)
{
    std::fprintf(stderr, "tavro-release-server: warning: %s\n", warning.c_str());
}

// The release, once it is one clients would take after `onOffer`, the
// version offered until now, and install whole.
Release CheckedRelease(const Options& options, const std::string& baseUrl,
                       const std::optional<EarlierVersion>& onOffer = std::nullopt)
{
    Release release = LoadRelease(options.directory, options.version, baseUrl);
    release.complete = options.complete;
    if (const std::optional<EarlierVersion> earlier = EarlierVersionNotPassed(release.version, onOffer)) {
        if (!options.allowOlder)
            throw std::runtime_error(WhyNotTaken(release.version, *earlier));
        Warn(WhatClientsDo(release.version, *earlier));
    }
    if (!HoldsSetupProgram(release))
        Warn("the release folder " + options.directory + " holds no " + kSetupProgram +
             ", which clients open once they have installed the release: they open the one installed before, "
             "if there is one");
    return release;
}

void WriteTree(const Options& options)
{
    const ListSigning signing = SigningOf(options);
    const Release release = CheckedRelease(options, options.baseUrl, VersionOnOffer(options.treeDirectory));
    WriteReleaseTree(release, options.treeDirectory, signing);
    std::printf("%s/index.asp offers %s: %s\n", options.treeDirectory.c_str(), options.version.c_str(),
                ListUrl(release).c_str());
}

void WriteList(const Options& options)
{
    const ListSigning signing = SigningOf(options);
    const Release release = CheckedRelease(options, options.baseUrl);
    PlaceText(options.listFile, ListTextAt(ReleaseList(release), signing, std::time(nullptr)));
    std::printf("%s\n", VersionReply(release).c_str());
}

void Serve(const Options& options)
{
    const ListSigning signing = SigningOf(options);
    // Blocked before the server's threads start, so they inherit the mask
    // and the signals reach only sigwait below.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    httpfixture::Server server(static_cast<uint16_t>(options.port), options.bind, options.connections);
    const std::string address = BaseUrlOf(options.bind, server.Port());
    const Release release = CheckedRelease(options, options.baseUrl.empty() ? address : options.baseUrl);
    LogRequestsToStdout(server);
    ServeRelease(server, release, signing);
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
        if (options->printPublicKey)
            PrintPublicKey(*options);
        else if (!options->treeDirectory.empty())
            WriteTree(*options);
        else if (!options->listFile.empty())
            WriteList(*options);
        else
            Serve(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavro-release-server: %s\n", error.what());
        return 1;
    }
    return 0;
}
