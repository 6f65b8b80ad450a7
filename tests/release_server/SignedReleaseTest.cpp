// tavro-release-server with the publisher's key: what it writes and serves
// is what a client built with the printed key accepts, checked through
// the client's own functions.
#include "ChildProcess.h"
#include "ExpectedFile.h"
#include "FileCheck.h"
#include "ReleaseList.h"
#include "TempDir.h"
#include "UpdateListRules.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <ctime>
#include <sys/stat.h>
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
const int64_t kDay = 86400;

class SignedRelease : public testing::Test {
protected:
    SignedRelease()
    {
        WriteFile(release_ / "player.dll", std::string("MZ\0\x90\r\n", 6));
        WriteFile(release_ / "TAVROSetUp.exe", std::string(100000, 's'));
    }

    // `--write-list` with `extra` options; the list's bytes.
    std::string WriteList(const std::vector<std::string>& extra)
    {
        std::vector<std::string> arguments = {kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0",
                                              "--base-url", "http://update.example", "--write-list", list_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto run = RunToEnd(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "TAVRO#2.0.1.0#http://update.example/update/2.0.1.0/list.ini#\n");
        return ReadFile(list_);
    }

    // The client's rules over `bytes` stored as the run stores them.
    Refusal ClientRefusal(const std::string& bytes, const std::string& key, int64_t now)
    {
        return CheckUpdateList(bytes, ReadReleaseList(bytes).values, {key.c_str(), "2.0.0.0", "2.0.1.0", now});
    }

    // Each listed file of the release, as the client checks it.
    void ExpectEveryFileToMatchItsEntry(const std::string& bytes)
    {
        const ReleaseList list = ReadReleaseList(bytes);
        ASSERT_EQ(list.entries.size(), 2u);
        const char* names[] = {"TAVROSetUp.exe", "player.dll"};  // the list's order
        for (int i = 1; i <= 2; ++i) {
            const CheckedEntry entry = CheckEntry(list.entries[i - 1].values, TAVRO_TEST_PUBLISHER_KEY);
            ASSERT_EQ(entry.refusal, Refusal::None) << i;
            FileCheck check(entry.expected);
            const std::string file = ReadFile(release_ / names[i - 1]);
            EXPECT_TRUE(check.Take(file.data(), file.size()));
            EXPECT_EQ(check.Finish(), Refusal::None) << names[i - 1];
        }
    }

    TempDir release_;
    TempDir out_;
    const std::string list_ = out_ / "list.ini";
};

}  // namespace

TEST_F(SignedRelease, ThePrintedPublicKeyIsTheKeysPublicHalf)
{
    const auto run = RunToEnd({kProgram, "--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--print-public-key"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string(TAVRO_TEST_PUBLISHER_KEY) + "\n");
}

TEST_F(SignedRelease, ASignedListVerifiesUnderThePrintedKeyForThirtyDays)
{
    const int64_t before = std::time(nullptr);
    const std::string bytes = WriteList({"--sign-key", TAVRO_TEST_PUBLISHER_PEM});
    const int64_t after = std::time(nullptr);
    const std::string printedKey =
        RunToEnd({kProgram, "--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--print-public-key"}).out;

    EXPECT_EQ(ClientRefusal(bytes, printedKey.substr(0, printedKey.size() - 1), after), Refusal::None);
    EXPECT_EQ(ClientRefusal(bytes, TAVRO_TEST_STRANGER_KEY, after), Refusal::SignatureInvalid);
    ExpectEveryFileToMatchItsEntry(bytes);

    const ListValues values = ReadReleaseList(bytes).values;
    ASSERT_TRUE(values.expires.has_value());
    const int64_t expires = std::stoll(values.expires->str());
    EXPECT_GE(expires, before + 30 * kDay);
    EXPECT_LE(expires, after + 30 * kDay);
    EXPECT_EQ(ClientRefusal(bytes, TAVRO_TEST_PUBLISHER_KEY, after + 30 * kDay), Refusal::Expired);
}

TEST_F(SignedRelease, ValidDaysSetTheExpiryAndZeroWritesNone)
{
    const std::string week = WriteList({"--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--valid-days", "7"});
    const int64_t now = std::time(nullptr);
    EXPECT_EQ(ClientRefusal(week, TAVRO_TEST_PUBLISHER_KEY, now + 6 * kDay), Refusal::None);
    EXPECT_EQ(ClientRefusal(week, TAVRO_TEST_PUBLISHER_KEY, now + 7 * kDay + 60), Refusal::Expired);

    const std::string forever = WriteList({"--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--valid-days", "0"});
    EXPECT_FALSE(Contains(forever, "Expires="));
    EXPECT_EQ(ClientRefusal(forever, TAVRO_TEST_PUBLISHER_KEY, now + 10000 * kDay), Refusal::None);
}

TEST_F(SignedRelease, WithoutAKeyAListNamesSizesAndHashesButIsNotSigned)
{
    const std::string bytes = WriteList({});
    EXPECT_FALSE(Contains(bytes, "Sig="));
    EXPECT_FALSE(Contains(bytes, "Expires="));
    EXPECT_EQ(ClientRefusal(bytes, TAVRO_TEST_PUBLISHER_KEY, std::time(nullptr)), Refusal::Unsigned);
    EXPECT_EQ(ClientRefusal(bytes, "", std::time(nullptr)), Refusal::None);
    ExpectEveryFileToMatchItsEntry(bytes);
}

TEST_F(SignedRelease, TheServerSignsEachListAsItIsAskedFor)
{
    ChildProcess server({kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0", "--port", "0",
                         "--sign-key", TAVRO_TEST_PUBLISHER_PEM});
    const std::string ready = server.ReadLine();
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(ready.substr(0, prefix.size()), prefix) << ready << server.Errors();
    httplib::Client client("127.0.0.1", std::stoi(ready.substr(prefix.size())));
    const auto first = client.Get("/update/2.0.1.0/list.ini");
    const auto second = client.Get("/update/2.0.1.0/list.ini");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ClientRefusal(first->body, TAVRO_TEST_PUBLISHER_KEY, std::time(nullptr)), Refusal::None);
    EXPECT_EQ(ClientRefusal(second->body, TAVRO_TEST_PUBLISHER_KEY, std::time(nullptr)), Refusal::None);
    EXPECT_NE(first->body, second->body) << "each signature is made anew";
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
}

TEST_F(SignedRelease, ATreeWrittenAgainGetsItsListSignedAnewAndNothingElse)
{
    const std::string site = out_ / "site";
    const std::vector<std::string> publish = {kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0",
                                              "--base-url", "http://update.example", "--write-tree", site,
                                              "--sign-key", TAVRO_TEST_PUBLISHER_PEM};
    ASSERT_EQ(RunToEnd(publish).exitCode, 0);
    const std::string list = site + "/update/2.0.1.0/list.ini";
    const std::string firstList = ReadFile(list);

    const auto again = RunToEnd(publish);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::string secondList = ReadFile(list);
    EXPECT_NE(secondList, firstList);
    EXPECT_EQ(ClientRefusal(secondList, TAVRO_TEST_PUBLISHER_KEY, std::time(nullptr)), Refusal::None);

    // Other files are still refused, signed or not.
    WriteFile(release_ / "player.dll", "changed");
    const auto changed = RunToEnd(publish);
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_TRUE(Contains(changed.err, "publish the changed release as a new version")) << changed.err;
    EXPECT_EQ(ReadFile(list), secondList);
}

TEST_F(SignedRelease, ExplainsWhatTheSigningOptionsNeed)
{
    TempDir keys;
    WriteFile(keys / "not-a-key.pem", "hello");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const std::string dir = release_.path().string();
    const std::vector<Case> cases = {
        {{"--print-public-key"}, 2, "--print-public-key needs --sign-key"},
        {{"--dir", dir, "--version", "2", "--valid-days", "7"}, 2, "--valid-days needs --sign-key"},
        {{"--dir", dir, "--version", "2", "--sign-key", "k", "--valid-days", "-1"}, 2,
         "--valid-days takes a number of days from 0 to 36500, not -1"},
        {{"--dir", dir, "--version", "2", "--sign-key", "k", "--valid-days", "36501"}, 2,
         "--valid-days takes a number of days from 0 to 36500, not 36501"},
        {{"--dir", dir, "--version", "2", "--write-list", "l"}, 2, "--write-list needs --base-url"},
        {{"--dir", dir, "--version", "2", "--base-url", "http://u", "--write-list", "l", "--write-tree", "t"}, 2,
         "--write-tree and --write-list exclude each other"},
        {{"--sign-key", keys / "not-a-key.pem", "--print-public-key"}, 1, "holds no private key in PEM"},
        {{"--dir", dir, "--version", "2.0.1.0", "--base-url", "http://u", "--write-list", out_ / "l",
          "--sign-key", keys / "absent.pem"}, 1, "cannot read the signing key " + keys / "absent.pem" +
          ": no such file or directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {kProgram};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = RunToEnd(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_EQ(run.err.rfind("tavro-release-server: ", 0), 0u) << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    }
    EXPECT_FALSE(testsupport::Exists(out_ / "l")) << "nothing is written without a usable key";
}

// Whoever reads the key can sign releases every client installs.
TEST_F(SignedRelease, WarnsWhenTheKeysFileIsReadableByOthersAndSignsAllTheSame)
{
    struct Case {
        const char* name;
        mode_t mode;
        std::string warning;  // "" for none
    };
    const Case cases[] = {
        {"only its owner reads it", 0600, ""},
        {"its group reads it", 0640, "can be read by its group"},
        {"every user reads it", 0604, "can be read by every user"},
    };
    TempDir keys;
    const std::string key = keys / "release.pem";
    WriteFile(key, ReadFile(TAVRO_TEST_PUBLISHER_PEM));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(key.c_str(), c.mode), 0);

        const auto run = RunToEnd({kProgram, "--sign-key", key, "--print-public-key"});

        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, std::string(TAVRO_TEST_PUBLISHER_KEY) + "\n");
        if (c.warning.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err, "tavro-release-server: warning: the signing key " + key + " " + c.warning +
                                   "; whoever reads it can sign releases that every client installs: chmod 600 " +
                                   key + "\n");
        }
    }
}

// A complete release is the whole product, which the setup program clients
// open is part of: without it, no way of publishing takes --complete.
TEST_F(SignedRelease, ACompleteReleaseWithoutTheSetupProgramIsRefused)
{
    std::filesystem::remove(release_ / "TAVROSetUp.exe");
    const std::vector<std::string> base = {kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0",
                                           "--base-url", "http://update.example", "--complete", "--sign-key",
                                           TAVRO_TEST_PUBLISHER_PEM};
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"--write-list", list_},
                                                std::vector<std::string>{"--write-tree", out_ / "site"}}) {
        SCOPED_TRACE(mode.front());
        std::vector<std::string> arguments = base;
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        const auto run = RunToEnd(arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(Contains(run.err, "holds no TAVROSetUp.exe, which a release that is the whole product must hold"))
            << run.err;
        EXPECT_FALSE(testsupport::Exists(list_));
        EXPECT_FALSE(testsupport::Exists(out_ / "site/index.asp"));
    }
}

// "Complete=1" lets a client remove what an earlier list installed, so it
// must be the publisher's word: signed like every other line, in each way
// of publishing.
TEST_F(SignedRelease, ACompleteReleaseSaysSoInASignedLineInEveryMode)
{
    const std::string bytes = WriteList({"--complete", "--sign-key", TAVRO_TEST_PUBLISHER_PEM});
    EXPECT_TRUE(Contains(bytes, "\r\nVer=2.0.1.0\r\nComplete=1\r\nExpires=")) << bytes;
    EXPECT_EQ(ClientRefusal(bytes, TAVRO_TEST_PUBLISHER_KEY, std::time(nullptr)), Refusal::None);
    std::string dropped = bytes;
    dropped.erase(dropped.find("Complete=1\r\n"), 12);
    EXPECT_EQ(ClientRefusal(dropped, TAVRO_TEST_PUBLISHER_KEY, std::time(nullptr)), Refusal::SignatureInvalid);
    EXPECT_FALSE(Contains(WriteList({"--sign-key", TAVRO_TEST_PUBLISHER_PEM}), "Complete")) << "only when asked";

    const std::string site = out_ / "site";
    const auto tree = RunToEnd({kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0", "--base-url",
                                "http://update.example", "--write-tree", site, "--complete"});
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    EXPECT_TRUE(Contains(ReadFile(site + "/update/2.0.1.0/list.ini"), "\r\nVer=2.0.1.0\r\nComplete=1\r\n"));

    ChildProcess server({kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0", "--port", "0",
                         "--complete", "--sign-key", TAVRO_TEST_PUBLISHER_PEM});
    const std::string ready = server.ReadLine();
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(ready.substr(0, prefix.size()), prefix) << ready << server.Errors();
    httplib::Client client("127.0.0.1", std::stoi(ready.substr(prefix.size())));
    const auto served = client.Get("/update/2.0.1.0/list.ini");
    ASSERT_TRUE(served);
    EXPECT_TRUE(Contains(served->body, "\r\nVer=2.0.1.0\r\nComplete=1\r\nExpires=")) << served->body;
    EXPECT_EQ(ClientRefusal(served->body, TAVRO_TEST_PUBLISHER_KEY, std::time(nullptr)), Refusal::None);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
}
