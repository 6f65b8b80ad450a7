// A publisher's move to a new key, end to end: the program as it is built
// at each step of the rotation (with the old key, with the old and the new,
// with the new alone), each a whole update run in a process of its own,
// against the release server signing with one key or the other on the
// tests' endpoint.
#include "ChildProcess.h"
#include "LoopbackEndpoint.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using release_server_test::ChildProcess;
using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(KeyRotation, AClientTakesAReleaseSignedWithAnyKeyItWasBuiltWithAndNoOther)
{
    struct Case {
        const char* name;
        const char* client;
        const char* signingKey;
        bool installed;
    };
    const Case cases[] = {
        {"a client of the old key takes a release signed with it", TAVRO_UPDATE_ONCE_OLD_KEY,
         TAVRO_TEST_PUBLISHER_PEM, true},
        {"a client of the old key refuses one signed with the new key, which must wait until clients know it",
         TAVRO_UPDATE_ONCE_OLD_KEY, TAVRO_TEST_SUCCESSOR_PEM, false},
        {"a client of both keys takes a release signed with the old one", TAVRO_UPDATE_ONCE_BOTH_KEYS,
         TAVRO_TEST_PUBLISHER_PEM, true},
        {"a client of both keys takes a release signed with the new one", TAVRO_UPDATE_ONCE_BOTH_KEYS,
         TAVRO_TEST_SUCCESSOR_PEM, true},
        {"a client of both keys refuses one signed with any other key", TAVRO_UPDATE_ONCE_BOTH_KEYS,
         TAVRO_TEST_STRANGER_PEM, false},
        {"a client of the new key alone refuses one signed with the old key", TAVRO_UPDATE_ONCE_NEW_KEY,
         TAVRO_TEST_PUBLISHER_PEM, false},
        {"a client of the new key alone takes one signed with it", TAVRO_UPDATE_ONCE_NEW_KEY,
         TAVRO_TEST_SUCCESSOR_PEM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (const char* directory : {"release", "install", "config", "temp"})
            fs::create_directory(root / directory);
        fs::permissions(root / "temp", fs::perms::owner_all);  // the user's own, which holds the run's log
        WriteFile(root / "release/TAVROSetUp.exe", "#!/bin/sh\n");
        WriteFile(root / "release/player.dll", "player 2.0.1.0");
        ChildProcess server({RELEASE_SERVER_PROGRAM, "--dir", root / "release", "--version", "2.0.1.0", "--port",
                             std::to_string(testsupport::kEndpointPort), "--sign-key", c.signingKey});
        const std::string ready = server.ReadLine();
        ASSERT_EQ(ready.rfind("listening on ", 0), 0u) << ready;

        const auto update = RunToEnd({"/usr/bin/env", "-C", root / "install", "XDG_CONFIG_HOME=" + root / "config",
                                      "TMPDIR=" + root / "temp", "no_proxy=*", c.client});

        const std::string log = ReadFile(root / "temp/TAVROUpdate.log");
        EXPECT_EQ(update.exitCode, c.installed ? 0 : 1) << update.out << update.err << log;
        EXPECT_EQ(testsupport::Exists(root / "install/player.dll"), c.installed);
        EXPECT_EQ(Contains(ReadFile(root / "config/TAVROUpdate.ini"), "Ver=2.0.1.0\r\n"), c.installed);
        EXPECT_EQ(Contains(log, "refusal: SignatureInvalid"), !c.installed) << log;
        server.Signal(SIGTERM);
        EXPECT_EQ(server.Wait(), 0);
    }
}
