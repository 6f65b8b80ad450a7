// A directory served by an rsync daemon (the Debian package rsync) on
// 127.0.0.1:PORT for the length of a measurement, read only, as the module
// "release".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BenchProcess.h"

class RsyncModule {
public:
    // Keeps the daemon's configuration and log in `workDirectory`. Ready()
    // says whether it listens.
    RsyncModule(const std::string& directory, uint16_t port, const std::string& workDirectory);

    bool Ready() const { return ready_; }
    // Why it is not ready.
    const std::string& Failure() const { return failure_; }

    // The module's contents as an rsync client names them, reached on `port`.
    static std::string Url(uint16_t port);

private:
    std::unique_ptr<Background> process_;
    bool ready_ = false;
    std::string failure_;
};
