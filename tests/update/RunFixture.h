// A whole program start against the loopback endpoint: the application's
// dialog on its own user-interface thread, one click on Start, and what the
// worker did until it ended. Each test gets fresh install, configuration and
// temporary directories.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "WindowInspection.h"
#include "httpfixture/Server.h"

namespace testsupport {

// A readable line per change, e.g. "1006 text 正在检测新版本..." or
// "1002 pos 70".
std::string Describe(const wcore::Change& change);

struct RunOutcome {
    bool workerEnded = false;
    UINT exitCode = 99;
    std::vector<std::string> changes;  // from the click on Start
    std::vector<std::string> workerChanges;  // after the running state was set
    wcore::WindowState status, progress, start, close;
    bool systemMenuCloseGrayed = false;
};

class RunFixture : public testing::Test {
protected:
    RunFixture();
    ~RunFixture() override;

    void ReplyVersion(const std::string& body);
    // Starts the program's dialog, clicks Start and waits for the worker.
    RunOutcome Run();

    TempDir root;
    const std::string install;
    const std::string config;
    const std::string temp;
    const std::string record;
    httpfixture::Server server;

private:
    std::string originalDirectory_;
};

}  // namespace testsupport
