// A signed tree keeps the keys its lists are signed with: a publication or
// a refresh with another key, or without one, fails before it changes
// anything, and names both keys; a declared change of key goes through and
// makes the new key the tree's.
#include "ChildProcess.h"
#include "TempDir.h"
#include "TreeKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using release_server::KeyFingerprint;
using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kProgram = RELEASE_SERVER_PROGRAM;

// Every file of the tree with its bytes.
std::string Snapshot(const fs::path& root)
{
    std::string all;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            all += entry.path().string() + "\n" + ReadFile(entry.path()) + "\n";
    return all;
}

}  // namespace

TEST(TreeKeys, AKeyOtherThanTheTreesIsRefusedBeforeAnythingChangesUnlessTheChangeIsDeclared)
{
    struct Case {
        const char* name;
        std::vector<std::string> step;  // after the tree's first version, signed with the publisher's key
        bool written;
        std::string keyAfter;  // the key the tree records afterwards
        std::string said;      // on stderr, when refused
    };
    const std::string publisher = TAVRO_TEST_PUBLISHER_KEY;
    const std::string successor = TAVRO_TEST_SUCCESSOR_KEY;
    const std::string refusedWith = "the tree's lists are signed with " + KeyFingerprint(publisher);
    const std::vector<Case> cases = {
        {"the tree's own key publishes", {"publish", "--sign-key", TAVRO_TEST_PUBLISHER_PEM}, true, publisher, ""},
        {"a wrong key is refused", {"publish", "--sign-key", TAVRO_TEST_STRANGER_PEM}, false, publisher,
         refusedWith + " (SITE/signing-keys), and the key given is " + KeyFingerprint(TAVRO_TEST_STRANGER_KEY) +
             ": clients built with the tree's keys would refuse every list written now. Nothing is changed."},
        {"no key is refused", {"publish"}, false, publisher,
         refusedWith + " (SITE/signing-keys), and no key is given, so every list would go unsigned"},
        {"a declared rotation publishes and records the new key",
         {"publish", "--sign-key", TAVRO_TEST_SUCCESSOR_PEM, "--new-key"}, true, successor, ""},
        {"a refresh with a wrong key is refused", {"refresh", "--sign-key", TAVRO_TEST_SUCCESSOR_PEM}, false, publisher,
         refusedWith + " (SITE/signing-keys), and the key given is " + KeyFingerprint(successor)},
        {"a refresh with a declared rotation signs with the new key",
         {"refresh", "--sign-key", TAVRO_TEST_SUCCESSOR_PEM, "--new-key"}, true, successor, ""},
        {"a tree written before it kept its keys refuses another key than the one its list is signed with",
         {"forget", "publish", "--sign-key", TAVRO_TEST_STRANGER_PEM}, false, "",
         "the list SITE offers is signed, with a key other than the one given, and the key given is " +
             KeyFingerprint(TAVRO_TEST_STRANGER_KEY)},
        {"and takes that key, which it records", {"forget", "publish", "--sign-key", TAVRO_TEST_PUBLISHER_PEM}, true,
         publisher, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir release;
        TempDir out;
        const std::string site = out / "site";
        WriteFile(release / "TAVROSetUp.exe", "setup");
        WriteFile(release / "player.dll", "player 2.0.1.0");
        const auto first = RunToEnd({kProgram, "--dir", release.path().string(), "--version", "2.0.1.0", "--base-url",
                                     "http://update.example", "--write-tree", site, "--sign-key",
                                     TAVRO_TEST_PUBLISHER_PEM});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ASSERT_EQ(ReadFile(site + "/signing-keys"), publisher + "\n");
        std::vector<std::string> step = c.step;
        if (step.front() == "forget") {
            fs::remove(site + "/signing-keys");
            step.erase(step.begin());
        }
        std::vector<std::string> arguments = {kProgram};
        if (step.front() == "publish") {
            WriteFile(release / "player.dll", "player 2.0.2.0");
            arguments.insert(arguments.end(), {"--dir", release.path().string(), "--version", "2.0.2.0",
                                               "--base-url", "http://update.example", "--write-tree", site});
        } else {
            arguments.insert(arguments.end(), {"--refresh", site});
        }
        arguments.insert(arguments.end(), step.begin() + 1, step.end());
        const std::string before = Snapshot(site);

        const auto run = RunToEnd(arguments);

        EXPECT_EQ(run.exitCode, c.written ? 0 : 1) << run.err;
        std::string said = c.said;
        for (size_t at; (at = said.find("SITE")) != std::string::npos;)
            said.replace(at, 4, site);
        EXPECT_TRUE(Contains(run.err, said)) << run.err;
        if (!c.written) {
            EXPECT_EQ(Snapshot(site), before);
        }
        EXPECT_EQ(testsupport::Exists(site + "/signing-keys") ? ReadFile(site + "/signing-keys") : "",
                  c.keyAfter.empty() ? "" : c.keyAfter + "\n");
        const auto verified = RunToEnd({kProgram, "--verify", site, "--public-key", c.keyAfter.empty() ? publisher : c.keyAfter});
        EXPECT_EQ(verified.exitCode, 0) << verified.out;
    }
}
