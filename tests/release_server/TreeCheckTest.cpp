// tavro-release-server --verify and --refresh on trees as the publisher
// has them: written by the tool, then signed with another key or none,
// left to expire, with a file gone or changed, or a list naming a file no
// client installs; and a list signed anew from the tree alone.
#include "ChildProcess.h"
#include "Release.h"
#include "ReleaseTexts.h"
#include "TempDir.h"
#include "update_list/SigningKey.h"
#include "update_list/UpdateList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kProgram = RELEASE_SERVER_PROGRAM;
const std::string kPlayer = "player 2.0.1.0";
const int64_t kDay = 86400;

std::string StoredPlayer()
{
    return release_server::ContentFilePath(*update_list::DescribedFile("", kPlayer).sha256, "player.dll").substr(1);
}

// The path below the tree of the first bundle the list `text` offers.
std::string FirstBundle(const std::string& text)
{
    const std::string key = "\r\nb0=http://update.example/";
    const size_t start = text.find(key);
    if (start == std::string::npos)
        return "(no bundle)";
    const size_t from = start + key.size();
    return text.substr(from, text.find("\r\n", from) - from);
}

ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

class TreeCheck : public testing::Test {
protected:
    TreeCheck()
    {
        WriteFile(release_ / "TAVROSetUp.exe", "setup");
        WriteFile(release_ / "player.dll", kPlayer);
    }

    void Publish(const std::vector<std::string>& extra, const std::string& version = "2.0.1.0")
    {
        std::vector<std::string> arguments = {kProgram, "--dir", release_.path().string(), "--version", version,
                                              "--base-url", "http://update.example", "--write-tree", site_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto run = RunToEnd(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    // The version's list, replaced by `text` signed with the test key as
    // if at `signedAt`.
    void SignListAt(const std::string& text, int64_t signedAt)
    {
        const update_list::SigningKey key = update_list::SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM);
        const release_server::ListSigning signing{[&key](const std::string& bytes) { return key.Sign(bytes); }, 30};
        WriteFile(site_ + "/update/2.0.1.0/list.ini", release_server::ListTextSignedAgain(text, signing, signedAt));
    }

    release_server_test::Finished Verify(const std::string& keys)
    {
        std::vector<std::string> arguments = {kProgram, "--verify", site_};
        if (!keys.empty())
            arguments.insert(arguments.end(), {"--public-key", keys});
        return RunToEnd(arguments);
    }

    TempDir release_;
    TempDir out_;
    const std::string site_ = out_ / "site";
};

}  // namespace

TEST_F(TreeCheck, VerifyPassesOnlyATreeThatAClientWouldInstall)
{
    const std::string list = site_ + "/update/2.0.1.0/list.ini";
    struct Case {
        const char* name;
        std::vector<std::string> publish;
        std::function<void()> spoil;  // nullptr: the tree as written
        std::string keys;
        int exitCode;
        std::string finding;  // a whole line of stdout
    };
    const std::vector<Case> cases = {
        {"as written and signed", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, nullptr, TAVRO_TEST_PUBLISHER_KEY, 0,
         "ok: the list is signed with a key given"},
        {"among several keys", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, nullptr,
         std::string(TAVRO_TEST_STRANGER_KEY) + " " + TAVRO_TEST_PUBLISHER_KEY, 0, "ok: 2 files are in the tree, each as its entry names it"},
        {"the wrong key", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, nullptr, TAVRO_TEST_STRANGER_KEY, 1,
         "error: the list is not signed with a key given, or has changed since it was signed: clients built with "
         "the given keys refuse it"},
        {"unsigned", {}, nullptr, TAVRO_TEST_PUBLISHER_KEY, 1,
         "error: the list is not signed: clients built with a key refuse it; publish with --sign-key"},
        {"unsigned, for clients without a key", {}, nullptr, "", 0,
         "warning: the signature is not checked, as by a client built without a key: give --public-key as the "
         "clients are built (UPDATE_PUBLIC_KEY)"},
        {"expired", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM},
         [&] { SignListAt(ReadFile(list), std::time(nullptr) - 31 * kDay); }, TAVRO_TEST_PUBLISHER_KEY, 1,
         "error: the list expired on "},
        {"with its bundle", {}, nullptr, "", 0, "ok: 1 bundle is in the tree, each part as the list names it"},
        {"a bundle changed", {}, [&] { WriteFile(site_ + "/" + FirstBundle(ReadFile(list)), "other bytes"); }, "", 1,
         "error: the bundle b0 at http://update.example/"},
        {"soon to expire", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--valid-days", "3"}, nullptr,
         TAVRO_TEST_PUBLISHER_KEY, 0, "warning: the list expires on "},
        {"a file missing", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, [&] { fs::remove(site_ + "/" + StoredPlayer()); },
         TAVRO_TEST_PUBLISHER_KEY, 1,
         "error: " + site_ + "/" + StoredPlayer() + " (f2) is missing: clients get 404 and install nothing"},
        {"a file changed, same size", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM},
         [&] { WriteFile(site_ + "/" + StoredPlayer(), "player 2.0.1.X"); }, TAVRO_TEST_PUBLISHER_KEY, 1,
         "error: " + site_ + "/" + StoredPlayer() + " (f2) is not the file whose SHA-256 the list names: clients "
         "refuse it"},
        {"a file changed, another size", {}, [&] { WriteFile(site_ + "/" + StoredPlayer(), "player"); }, "", 1,
         "error: " + site_ + "/" + StoredPlayer() + " (f2) holds 6 bytes, the list names 14: clients refuse it"},
        {"a name no client installs", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM},
         [&] {
             const update_list::UpdateList bad{
                 {update_list::DescribedFile("http://update.example/update/files/x/nul.dll", "x")}, "2.0.1.0"};
             SignListAt(update_list::ListText(bad), std::time(nullptr));
         },
         TAVRO_TEST_PUBLISHER_KEY, 1,
         "error: f1 names the file \"nul.dll\", which is a device name on Windows: clients stop there"},
        {"a version no machine without a record takes", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--allow-older"},
         nullptr, TAVRO_TEST_PUBLISHER_KEY, 1, "error: the reply offers 1.0, which does not sort after 2.0.0.0"},
        {"no reply", {}, [&] { fs::remove(site_ + "/index.asp"); }, "", 1,
         "error: " + site_ + "/index.asp, the version reply, is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(site_);
        Publish(c.publish, Contains(c.name, "version no machine") ? "1.0" : "2.0.1.0");
        if (c.spoil)
            c.spoil();

        const auto run = Verify(c.keys);

        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(Contains("\n" + run.out, "\n" + c.finding)) << run.out;
        const std::string client = c.keys.empty() ? "a client built without a key" : "a client built with the keys given";
        EXPECT_TRUE(Contains(run.out, "\n" + client + (c.exitCode == 0 ? " installs" : " does not install") +
                                          " the release " + site_ + " offers\n"))
            << run.out;
        EXPECT_EQ(Contains(run.out, "\nerror: ") || run.out.rfind("error: ", 0) == 0, c.exitCode != 0) << run.out;
    }
}

TEST_F(TreeCheck, PublishingWithAKeyChecksTheTreeBeforeItIsOffered)
{
    const auto run = RunToEnd({kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0", "--base-url",
                               "http://update.example", "--write-tree", site_, "--sign-key", TAVRO_TEST_PUBLISHER_PEM,
                               "--valid-days", "2"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "tavro-release-server: warning: the list expires on ")) << run.err;
    EXPECT_TRUE(testsupport::Exists(site_ + "/index.asp"));
}

TEST_F(TreeCheck, RefreshSignsTheListOnOfferAnewFromTheTreeAloneAndChangesNothingElse)
{
    Publish({"--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--complete"});
    const std::string list = site_ + "/update/2.0.1.0/list.ini";
    // Signed a month ago, and expired since; the release folder is gone.
    SignListAt(ReadFile(list), std::time(nullptr) - 31 * kDay);
    const std::string expired = ReadFile(list);
    const std::string reply = ReadFile(site_ + "/index.asp");
    const ino_t player = InodeOf(site_ + "/" + StoredPlayer());
    fs::remove_all(release_.path());
    ASSERT_EQ(Verify(TAVRO_TEST_PUBLISHER_KEY).exitCode, 1);

    const int64_t before = std::time(nullptr);
    const auto run = RunToEnd({kProgram, "--refresh", site_, "--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--valid-days", "10"});
    const int64_t after = std::time(nullptr);

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Contains(run.err, "was not signed with")) << run.err;
    EXPECT_TRUE(Contains(run.out, list + " of 2.0.1.0 signed anew: it expires on ")) << run.out;
    const std::string refreshed = ReadFile(list);
    EXPECT_EQ(update_list::WithoutValidityLines(refreshed), update_list::WithoutValidityLines(expired));
    EXPECT_TRUE(Contains(refreshed, "\r\nComplete=1\r\nExpires=")) << refreshed;
    const size_t at = refreshed.find("\r\nExpires=") + 10;
    const int64_t expires = std::stoll(refreshed.substr(at, refreshed.find("\r\n", at) - at));
    EXPECT_GE(expires, before + 10 * kDay);
    EXPECT_LE(expires, after + 10 * kDay);
    EXPECT_EQ(ReadFile(site_ + "/index.asp"), reply);
    EXPECT_EQ(InodeOf(site_ + "/" + StoredPlayer()), player);
    const auto verified = Verify(TAVRO_TEST_PUBLISHER_KEY);
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
}

TEST_F(TreeCheck, RefreshRefusesWhatAClientWouldNotInstallAndSaysWhatChangesForClients)
{
    struct Case {
        const char* name;
        std::vector<std::string> publish;
        std::function<void()> spoil;
        std::vector<std::string> refresh;
        int exitCode;
        std::string said;  // on stderr
        bool listChanged;
    };
    const std::string list = site_ + "/update/2.0.1.0/list.ini";
    const std::vector<Case> cases = {
        {"a file missing", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, [&] { fs::remove(site_ + "/" + StoredPlayer()); },
         {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, 1,
         "tavro-release-server: the list signed anew, which therefore does not replace " + list +
             ", is not one a client would install:\n  " + site_ + "/" + StoredPlayer() + " (f2) is missing",
         false},
        {"an unsigned list, signed now", {}, nullptr, {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, 0,
         "tavro-release-server: warning: " + list + " was not signed with " + TAVRO_TEST_PUBLISHER_PEM +
             ": clients built without its public half refuse the list from now on",
         true},
        {"a list edited by hand", {"--sign-key", TAVRO_TEST_PUBLISHER_PEM},
         [&] { WriteFile(list, ReadFile(list) + "Expires=1\r\n"); }, {"--sign-key", TAVRO_TEST_PUBLISHER_PEM}, 1,
         "cannot sign " + list + " anew: it holds Expires= or Sig= elsewhere than in its last two lines", false},
        {"no key", {}, nullptr, {}, 2, "tavro-release-server: --refresh needs --sign-key", false},
        {"with a release folder", {}, nullptr, {"--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--dir", "d"}, 2,
         "--refresh takes only --sign-key and --valid-days", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(site_);
        Publish(c.publish);
        if (c.spoil)
            c.spoil();
        const std::string before = ReadFile(list);
        std::vector<std::string> arguments = {kProgram, "--refresh", site_};
        arguments.insert(arguments.end(), c.refresh.begin(), c.refresh.end());

        const auto run = RunToEnd(arguments);

        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
        EXPECT_EQ(ReadFile(list) != before, c.listChanged);
    }
}

TEST_F(TreeCheck, VerifyTakesOnlyTheTreeAndItsKeys)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--verify", "t", "--dir", "d"}, "--verify takes only --public-key: it reads the tree alone"},
        {{"--verify", "t", "--sign-key", "k"}, "--verify takes only --public-key"},
        {{"--dir", "d", "--version", "2.0.1.0", "--public-key", "K"}, "--public-key goes with --verify"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {kProgram};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = RunToEnd(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.rfind("tavro-release-server: " + c.message, 0), 0u) << run.err;
    }
}
