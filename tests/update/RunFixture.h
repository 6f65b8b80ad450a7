// A whole program start against the loopback endpoint: the application's
// dialog on its own user-interface thread, one click on Start, and what the
// worker did until it ended. Each test gets fresh install, configuration and
// temporary directories.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "WindowInspection.h"
#include "httpfixture/Server.h"
#include "update_list/SigningKey.h"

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
    bool endedOnEscape = false;  // Esc, pressed once the worker had ended, ended the dialog
};

// The last text the run gave the status line ("1006 text ..."), the one
// change that tells the end states apart; "" when it gave none.
std::string EndStatus(const RunOutcome& run);

struct ReleaseFile {
    std::string name;
    std::string bytes;
};

// How a served list is signed: with `key` (none: not at all), and expiring
// at `expires` (UTC seconds since 1970).
struct ListSigning {
    const update_list::SigningKey* key = nullptr;
    std::optional<int64_t> expires = std::nullopt;
};

// The bytes of a setup program that writes its working directory into
// "setup-ran.txt" there.
std::string SetupProgram();

class RunFixture : public testing::Test {
protected:
    RunFixture();
    ~RunFixture() override;

    void ReplyVersion(const std::string& body);
    // Offers `version` with an update list at /list.ini naming each file at
    // /files/NAME with its size and hash, and serves them.
    void ServeRelease(const std::string& version, const std::vector<ReleaseFile>& files,
                      const ListSigning& signing = {});
    // The update list's text for `files`, as ServeRelease writes it, with
    // `version` as its "Ver" or none.
    std::string ListFor(const std::vector<ReleaseFile>& files, const std::optional<std::string>& version,
                        const ListSigning& signing = {}) const;
    // Waits up to `patience` for the setup program's marker; its text, or ""
    // if none came.
    std::string WaitForSetupMarker(std::chrono::milliseconds patience = std::chrono::seconds(10)) const;
    // The paths the server was asked for, in order.
    std::vector<std::string> RequestedPaths() const;
    // The install directory's entries, sorted.
    std::vector<std::string> InstalledNames() const;
    // Starts the program's dialog, clicks Start and waits for the worker.
    RunOutcome Run();

    TempDir root;
    const std::string install;
    const std::string config;
    const std::string temp;
    const std::string record;
    httpfixture::Server server;

private:
    // The process's own places, given back at the end of the test.
    ScopedEnvironment configHome_{"XDG_CONFIG_HOME", config};
    ScopedEnvironment tempDirectory_{"TMPDIR", temp};
    ScopedCurrentDirectory currentDirectory_;
};

}  // namespace testsupport
