// Installed files keep what the files they replace had on Linux: a program
// the update replaces, the updater itself among them, still runs
// afterwards, and a new program may be run by whoever may read it. Each
// row is a whole update run against the release server, in a process of
// its own.
#include "ChildProcess.h"
#include "LoopbackEndpoint.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using release_server_test::ChildProcess;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace

TEST(InstalledMode, AnInstalledFileKeepsTheModeOfTheFileItReplacesAndANewProgramMayRun)
{
    // The updater, with bytes after its own, which change its SHA-256 and
    // nothing of what it does.
    const std::string updater = ReadFile(TAVRO_UPDATE_ONCE);
    struct Case {
        const char* name;
        const char* file;
        std::optional<mode_t> before;  // nullopt: the install directory lacks it
        std::string bytes;             // the release's
        mode_t after;
        const char* ranSays;  // run once installed, it prints this; nullptr: not run
    };
    const std::string script = "#!/bin/sh\necho script ran\n";
    const std::vector<Case> cases = {
        // Run again, it finds nothing new to install and ends.
        {"the updater replaces itself and runs again", "TAVROUpdate", 0755, updater + "2.0.2.0", 0755, "seconds="},
        {"a replaced script keeps its narrower mode", "start.sh", 0750, script, 0750, "script ran"},
        {"a replaced data file keeps its private mode", "settings.dat", 0600, "settings 2", 0600, nullptr},
        {"a new program may be run by whoever may read it", "helper", std::nullopt, updater + "new", 0755, "seconds="},
        {"a new script too", "new.sh", std::nullopt, script, 0755, "script ran"},
        {"a new data file is not made a program", "new.dat", std::nullopt, "data", 0644, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (const char* directory : {"release", "install", "config", "temp"})
            fs::create_directory(root / directory);
        const std::string installed = root / (std::string("install/") + c.file);
        // The updater runs from its install directory, as a player starts it.
        const std::string program = root / "install/TAVROUpdate";
        WriteFile(program, updater);
        ::chmod(program.c_str(), 0755);
        if (c.before) {
            if (std::string(c.file) != "TAVROUpdate")
                WriteFile(installed, "old bytes");
            ::chmod(installed.c_str(), *c.before);
        }
        WriteFile(root / (std::string("release/") + c.file), c.bytes);
        WriteFile(root / "release/TAVROSetUp.exe", "#!/bin/sh\n");
        ChildProcess server({RELEASE_SERVER_PROGRAM, "--dir", root / "release", "--version", "2.0.2.0", "--port",
                             std::to_string(testsupport::kEndpointPort)});
        const std::string ready = server.ReadLine();
        ASSERT_EQ(ready.rfind("listening on ", 0), 0u) << ready;
        const std::vector<std::string> environment = {"/usr/bin/env", "-C", root / "install",
                                                      "XDG_CONFIG_HOME=" + root / "config", "TMPDIR=" + root / "temp",
                                                      "no_proxy=*"};
        std::vector<std::string> run = environment;
        run.push_back(program);

        const auto update = RunToEnd(run);

        ASSERT_EQ(update.exitCode, 0) << update.out << update.err << ReadFile(root / "temp/TAVROUpdate.log");
        EXPECT_EQ(ReadFile(installed), c.bytes);
        EXPECT_EQ(ModeOf(installed), c.after & ~0022) << std::oct << ModeOf(installed);
        if (c.ranSays) {
            std::vector<std::string> again = environment;
            again.push_back(installed);
            const auto second = RunToEnd(again);
            EXPECT_TRUE(release_server_test::Contains(second.out, c.ranSays)) << second.exitCode << second.err;
        }
        server.Signal(SIGTERM);
        EXPECT_EQ(server.Wait(), 0);
    }
}
