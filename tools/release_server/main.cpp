// tavro-release-server: publishes a release to TAVROUpdate clients, or
// writes it as a static tree, or only its update list, for another web
// server; signs the lists with the publisher's key when given one.
#include "BaseUrl.h"
#include "CommandLine.h"
#include "FormMaking.h"
#include "PlacedFile.h"
#include "Release.h"
#include "ReleaseRoutes.h"
#include "ReleaseTexts.h"
#include "ReleaseTree.h"
#include "RequestLog.h"
#include "SigningKeyFile.h"
#include "ListSignature.h"
#include "ReleaseList.h"
#include "TreeCheck.h"
#include "VersionOrder.h"
#include "httpfixture/Server.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>

using namespace release_server;

namespace {

// The publisher's key, when one is given, and how lists are signed with it.
struct Signing {
    std::shared_ptr<update_list::SigningKey> key;
    ListSigning lists;
};

Signing SigningOf(const Options& options)
{
    if (options.signingKey.empty())
        return {};
    auto key = std::make_shared<update_list::SigningKey>(OpenSigningKey(options.signingKey));
    return {key, {[key](const std::string& bytes) { return key->Sign(bytes); },
                  options.validDays.value_or(kDefaultValidDays)}};
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The findings of a check of what this run wrote: its warnings and errors
// on stderr, and, when a client would not install it, a refusal that
// names them.
void RequireInstallable(const std::vector<Finding>& findings, const std::string& what)
{
    std::string errors;
    for (const Finding& finding : findings) {
        if (finding.kind == Finding::Kind::Warning)
            std::fprintf(stderr, "tavro-release-server: %s\n", FindingLine(finding).c_str());
        if (finding.kind == Finding::Kind::Error)
            errors += "\n  " + finding.text;
    }
    if (!errors.empty())
        throw std::runtime_error(what + " is not one a client would install:" + errors);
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
    // A complete release names the whole product, and the setup program is
    // part of it: clients keep theirs all the same, but a list that leaves it
    // out says the product is something it is not.
    if (!HoldsSetupProgram(release) && options.complete)
        throw std::runtime_error("--complete: the release folder " + options.directory + " holds no " + kSetupProgram +
                                 ", which a release that is the whole product must hold");
    if (!HoldsSetupProgram(release))
        Warn("the release folder " + options.directory + " holds no " + kSetupProgram +
             ", which clients open once they have installed the release: they open the one installed before, "
             "if there is one");
    return release;
}

void WriteTree(const Options& options)
{
    const Signing signing = SigningOf(options);
    const Release release = CheckedRelease(options, options.baseUrl, VersionOnOffer(options.treeDirectory));
    // A signed tree is read back as its clients will read it, before the
    // reply offers it.
    std::function<void()> check;
    if (signing.key)
        check = [&] {
            const TreeList list = ListOfOffer(options.treeDirectory, release.version, ListUrl(release));
            RequireInstallable(CheckList(options.treeDirectory, list, ReadWhole(list.listPath),
                                         signing.key->PublicKeyText(), std::time(nullptr), options.allowOlder),
                               "the version as written, which " + options.treeDirectory +
                                   "/index.asp therefore does not offer,");
        };
    WriteReleaseTree(release, options.treeDirectory, signing.lists, check,
                     options.patchVersions.value_or(kDefaultPatchVersions));
    std::printf("%s/index.asp offers %s: %s\n", options.treeDirectory.c_str(), options.version.c_str(),
                ListUrl(release).c_str());
}

void WriteList(const Options& options)
{
    const ListSigning signing = SigningOf(options).lists;
    const Release release = CheckedRelease(options, options.baseUrl);
    PlaceText(options.listFile, ListTextAt(release_server::ReleaseList(release), signing, std::time(nullptr)));
    std::printf("%s\n", VersionReply(release).c_str());
}

// One line per finding on stdout, and a verdict.
int Verify(const Options& options)
{
    const std::vector<Finding> findings = CheckTree(options.verifyRoot, options.publicKeys, std::time(nullptr));
    for (const Finding& finding : findings)
        std::printf("%s\n", FindingLine(finding).c_str());
    const bool installs = ClientWouldInstall(findings);
    const std::string client = options.publicKeys.empty() ? "a client built without a key"
                                                          : "a client built with the keys given";
    std::printf("%s %s the release %s offers\n", client.c_str(), installs ? "installs" : "does not install",
                options.verifyRoot.c_str());
    return installs ? 0 : 1;
}

// The list on offer signed anew, checked as clients will read it before it
// replaces the one they read now.
void Refresh(const Options& options)
{
    const Signing signing = SigningOf(options);
    const std::string& root = options.refreshRoot;
    const TreeList list = OfferedList(root);
    const std::string before = ReadWhole(list.listPath);
    const int64_t now = std::time(nullptr);
    std::string after;
    try {
        after = ListTextSignedAgain(before, signing.lists, now);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot sign " + list.listPath + " anew: " + error.what());
    }
    const std::string publicKey = signing.key->PublicKeyText();
    if (CheckListSignature(before, publicKey.c_str()) != Refusal::None)
        Warn(list.listPath + " was not signed with " + options.signingKey + ": clients built without its public "
             "half refuse the list from now on");
    RequireInstallable(CheckList(root, list, after, publicKey, now),
                       "the list signed anew, which therefore does not replace " + list.listPath + ",");
    PlaceText(list.listPath, after);
    SyncDirectory(std::filesystem::path(list.listPath).parent_path());
    const std::optional<CString> expires = ReadReleaseList(after).values.expires;
    const std::string until = expires ? "it expires on " + UtcTime(std::stoll(expires->str())) : "it never expires";
    std::printf("%s of %s signed anew: %s\n", list.listPath.c_str(), list.version.c_str(), until.c_str());
}

void Serve(const Options& options)
{
    const ListSigning signing = SigningOf(options).lists;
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
    std::vector<ServedForm> forms;
    const update_list::UpdateList list = ListWithServedForms(release, forms);
    ServeRelease(server, release, signing, list, forms);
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
        else if (!options->verifyRoot.empty())
            return Verify(*options);
        else if (!options->refreshRoot.empty())
            Refresh(*options);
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
