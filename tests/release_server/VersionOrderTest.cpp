// tavro-release-server offers only a version that clients take: one that
// sorts after the version the tree offers now and after 2.0.0.0, as
// clients compare versions, byte by byte. A deliberate rollback says what
// clients will do with it.
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using release_server_test::ChildProcess;
using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kProgram = RELEASE_SERVER_PROGRAM;
const std::string kHowClientsCompare =
    "clients compare versions as text, byte by byte, not as numbers (2.0.0.10 sorts before 2.0.0.9)";

std::string OfferOf(const std::string& version)
{
    return "TAVRO#" + version + "#http://update.example/update/" + version + "/list.ini#";
}

class VersionOrder : public testing::Test {
protected:
    VersionOrder() { WriteFile(release_ / "TAVROSetUp.exe", "setup"); }

    release_server_test::Finished Publish(const std::string& version, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {kProgram,     "--dir",      release_.path().string(),
                                              "--version",  version,      "--base-url",
                                              "http://update.example", "--write-tree", site_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunToEnd(arguments);
    }

    TempDir release_;
    TempDir out_;
    const std::string site_ = out_ / "site";
};

}  // namespace

TEST_F(VersionOrder, ATreeTakesOnlyAVersionThatClientsTakeAfterTheOneItOffers)
{
    struct Case {
        const char* name;
        const char* onOffer;  // published first; nullptr: an empty tree
        const char* version;
        std::vector<std::string> extra;
        int exitCode;
        std::vector<std::string> said;  // on stderr
        const char* offeredAfter;       // what index.asp offers then; nullptr: there is none
    };
    const std::vector<Case> cases = {
        {"the next version", "2.0.2.0", "2.0.3.0", {}, 0, {}, "2.0.3.0"},
        {"2.0.10.0 after 2.0.2.0, which sorts before it as text", "2.0.2.0", "2.0.10.0", {}, 1,
         {"tavro-release-server: clients would not take 2.0.10.0: " + out_ / "site/index.asp" + " offers 2.0.2.0 now, and " +
              kHowClientsCompare + ", so 2.0.10.0 does not sort after 2.0.2.0. Publish a version that sorts after "
              "2.0.2.0, or give --allow-older for a deliberate rollback or re-offer\n"},
         "2.0.2.0"},
        {"an older version's command run again", "2.0.2.0", "2.0.1.0", {}, 1,
         {"clients would not take 2.0.1.0", "offers 2.0.2.0 now", kHowClientsCompare}, "2.0.2.0"},
        {"the version on offer again, as from cron", "2.0.2.0", "2.0.2.0", {}, 0, {}, "2.0.2.0"},
        {"1.0 on an empty tree, below what a machine without a record has", nullptr, "1.0", {}, 1,
         {"clients would not take 1.0: a machine without a record counts as having 2.0.0.0, and " +
          kHowClientsCompare + ", so 1.0 does not sort after 2.0.0.0"},
         nullptr},
        {"2.0.0.0 on an empty tree", nullptr, "2.0.0.0", {}, 1,
         {"a machine without a record counts as having 2.0.0.0", "so 2.0.0.0 does not sort after 2.0.0.0"}, nullptr},
        {"a deliberate rollback", "2.0.2.0", "2.0.1.0", {"--allow-older"}, 0,
         {"tavro-release-server: warning: offering 2.0.1.0 with --allow-older, though it does not sort after 2.0.2.0 (" +
              out_ / "site/index.asp" + " offers 2.0.2.0 now): a client that has 2.0.2.0, or any version that "
              "2.0.1.0 does not sort after, will not take it and says it has the newest version, and a client built "
              "with a key refuses any list whose version does not sort after the one it has; only clients whose "
              "version sorts before 2.0.1.0 install it\n"},
         "2.0.1.0"},
        {"a first release below 2.0.0.0, deliberately", nullptr, "1.0", {"--allow-older"}, 0,
         {"warning: offering 1.0 with --allow-older, though it does not sort after 2.0.0.0 (a machine without a "
          "record counts as having 2.0.0.0)"},
         "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(site_);
        if (c.onOffer != nullptr) {
            ASSERT_EQ(Publish(c.onOffer).exitCode, 0);
        }

        const auto run = Publish(c.version, c.extra);

        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.said.empty()) {
            EXPECT_EQ(run.err, "");
        }
        for (const std::string& part : c.said)
            EXPECT_TRUE(Contains(run.err, part)) << run.err;
        if (c.offeredAfter == nullptr) {
            EXPECT_FALSE(testsupport::Exists(site_));
        } else {
            EXPECT_EQ(ReadFile(site_ + "/index.asp"), OfferOf(c.offeredAfter));
        }
        if (c.exitCode != 0) {
            EXPECT_FALSE(testsupport::Exists(site_ + "/update/" + c.version)) << "nothing of it is written";
        }
    }
}

TEST_F(VersionOrder, AServerOrAListOffersOnlyAVersionAfter2000)
{
    const std::vector<std::string> serve = {kProgram, "--dir", release_.path().string(), "--port", "0"};
    const std::vector<std::string> writeList = {kProgram,    "--dir",       release_.path().string(), "--base-url",
                                                "http://u.example", "--write-list", out_ / "list.ini"};
    for (const auto& command : {serve, writeList}) {
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"--version", "1.9.9.9"});
        const auto run = RunToEnd(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contains(run.err, "clients would not take 1.9.9.9: a machine without a record counts as having "
                                      "2.0.0.0")) << run.err;
    }
    EXPECT_FALSE(testsupport::Exists(out_ / "list.ini"));

    std::vector<std::string> rollback = serve;
    rollback.insert(rollback.end(), {"--version", "1.9.9.9", "--allow-older"});
    ChildProcess server(rollback);
    const std::string ready = server.ReadLine();
    EXPECT_EQ(ready.rfind("listening on http://127.0.0.1:", 0), 0u) << ready;
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_TRUE(Contains(server.Errors(), "warning: offering 1.9.9.9 with --allow-older"));
}
