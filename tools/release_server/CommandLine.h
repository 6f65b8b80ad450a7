// The options of tavro-release-server.
#pragma once

#include "httpfixture/Server.h"

#include <optional>
#include <string>

namespace release_server {

struct Options {
    bool help = false;
    bool printPublicKey = false;  // of the signing key, and nothing else
    std::string directory;
    std::string version;  // as given, UTF-8
    bool allowOlder = false;  // offer it even when clients that have a newer one will not take it
    bool complete = false;    // the release is the whole product: "Complete=1"
    std::optional<unsigned> rollout;  // the share of installs that may take it now, per cent: "Rollout"
    std::string baseUrl;  // empty: http://BIND:PORT
    unsigned port = 8089;
    std::string bind = "127.0.0.1";
    std::string treeDirectory;  // set: write the release there instead of serving
    httpfixture::ConnectionPolicy connections = httpfixture::ConnectionPolicy::KeepAlive;
    std::string listFile;       // set: write only the list there and print the reply
    std::string signingKey;     // set: the PEM file lists are signed with
    std::optional<unsigned> validDays;
    std::optional<unsigned> patchVersions;  // with treeDirectory: patches from that many earlier versions
    std::string verifyRoot;   // set: check the tree there as a client would, and exit
    std::string publicKeys;   // with verifyRoot: the keys clients are built with
    std::string refreshRoot;  // set: sign the list the tree there offers anew (with rollout, at that share), and exit
    bool newKey = false;      // with treeDirectory or refreshRoot: the tree's key becomes the signing key
    std::string republish;    // set, with treeDirectory: the version of the tree whose files are published again
    std::string republishAs;  // with republish: as this version (UTF-8)
};

extern const char kUsage[];

// The options, or nullopt after a message on stderr: an unknown option,
// one given twice, one without its value or with a value it does not take.
std::optional<Options> ParseCommandLine(int argc, char** argv);

}  // namespace release_server
