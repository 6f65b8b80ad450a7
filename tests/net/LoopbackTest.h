// A test that talks to its own HTTP server on 127.0.0.1, whatever proxies
// the environment names.
#pragma once

#include "ScopedEnvironment.h"
#include "httpfixture/Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace nettest {

// Long enough that only a working time-out ends the wait: the server
// itself gives up only when it stops.
constexpr std::chrono::milliseconds kUntilServerStops = std::chrono::hours(1);

// Short transfer time-outs for a scope; the defaults come back after it.
class ScopedTransferTimeouts {
public:
    ScopedTransferTimeouts(unsigned connectMs, unsigned receiveMs);
    ~ScopedTransferTimeouts();
};

class LoopbackTest : public ::testing::Test {
protected:
    testsupport::ScopedEnvironment noProxy_{"no_proxy", "*"};
    httpfixture::Server server_;
};

// A port on 127.0.0.1 that is bound but never listens, so connecting to
// it is refused, and no one else can take it while this lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string Url(const std::string& path) const;

private:
    int socket_ = -1;
    unsigned port_ = 0;
};

}  // namespace nettest
