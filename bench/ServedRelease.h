// A release directory served on 127.0.0.1:PORT for the length of a
// measurement, naming its URLs at a base URL (another port when a proxy
// stands between): by tavro-release-server with either connection policy, or
// by nginx over the tree that `tavro-release-server --write-tree` writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BenchProcess.h"

enum class ServerKind {
    ReleaseServerKeepAlive,
    ReleaseServerClosingEach,  // --close-connections
    Nginx,
};

const char* NameOf(ServerKind kind);

class ServedRelease {
public:
    // Serves `release` offering `version`, its URLs below `baseUrl`, and
    // keeps its tree, logs and configuration in `workDirectory`. Ready()
    // says whether it listens. nginx's tree holds `earlierRelease`, when
    // given, as kInstalledVersion, published before.
    ServedRelease(ServerKind kind, const std::string& release, const std::string& version, uint16_t port,
                  const std::string& baseUrl, const std::string& workDirectory,
                  const std::string& earlierRelease = "");

    bool Ready() const { return ready_; }
    // Why it is not ready.
    const std::string& Failure() const { return failure_; }

private:
    bool StartNginx(const std::string& release, const std::string& version, uint16_t port,
                    const std::string& baseUrl, const std::string& workDirectory, const std::string& earlierRelease);

    std::unique_ptr<Background> process_;
    bool ready_ = false;
    std::string failure_;
};
