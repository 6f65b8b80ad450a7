// tavro-release-server's staged rollouts, as a publisher runs them on a
// tree: a version published to a share of the installs, the share widened
// or halted by signing its list anew in place and nothing else changed,
// --verify saying the share, and the publishing command run again keeping
// the share the tree's list has.
#include "ChildProcess.h"
#include "TempDir.h"
#include "update_list/UpdateList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const std::string kProgram = RELEASE_SERVER_PROGRAM;

// Runs the release server program as a child process and judges it by its exit code, its output
// and the tree it leaves. publish(), refresh() and verify() stand for the three commands, all on
// the tree at site_ and with one test key pair; list() reads the file that they write or check.
class RolloutPublishing : public testing::Test {
protected:
    RolloutPublishing()
    {
        WriteFile(release_ / "TAVROSetUp.exe", "setup");
        WriteFile(release_ / "player.dll", "player 2.0.1.0");
    }

    release_server_test::Finished publish(const std::vector<std::string>& extra)
    {
        std::vector<std::string> arguments = {kProgram, "--dir", release_.path().string(), "--version", "2.0.1.0",
                                              "--base-url", "http://update.example", "--write-tree", site_,
                                              "--sign-key", TAVRO_TEST_PUBLISHER_PEM};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunToEnd(arguments);
    }
    release_server_test::Finished refresh(const std::string& percent)
    {
        return RunToEnd({kProgram, "--refresh", site_, "--rollout", percent, "--sign-key", TAVRO_TEST_PUBLISHER_PEM});
    }
    release_server_test::Finished verify()
    {
        return RunToEnd({kProgram, "--verify", site_, "--public-key", TAVRO_TEST_PUBLISHER_KEY});
    }
    std::string list() const { return ReadFile(site_ + "/update/2.0.1.0/list.ini"); }
    // The list's text but for its validity lines, with its share as
    // `rollout` says: a "Rollout=" line right after "Ver=", or none.
    static std::string withShare(std::string text, const std::optional<std::string>& rollout)
    {
        text = update_list::WithoutValidityLines(text);
        const size_t line = text.find("\r\nRollout=");
        // Erases from the CRLF before the line up to the CRLF that ends it. The search starts 2
        // further on, or it would find the first CRLF again and erase nothing.
        if (line != std::string::npos)
            text.erase(line, text.find("\r\n", line + 2) - line);
        if (rollout)
            text.insert(text.find("\r\n", text.find("\r\nVer=") + 2), "\r\nRollout=" + *rollout);
        return text;
    }

    testsupport::TempDir release_;
    testsupport::TempDir out_;
    // Depends on out_, declared just above. The directory itself is made by the first publication,
    // and the loops below remove it to start afresh.
    const std::string site_ = out_ / "site";
};

TEST_F(RolloutPublishing, APublishedShareIsASignedLineAfterVerAndVerifySaysIt)
{
    // A share of 0 and no share at all are opposites: Rollout=0 offers the release to no install,
    // a list without the line offers it to every one.
    struct Row {
        std::vector<std::string> options;
        std::optional<std::string> line;
        std::string said;
    } rows[] = {
        {{"--rollout", "5"}, "Rollout=5", "ok: the release is offered to 5 % of installs (Rollout=5)"},
        {{"--rollout", "0"}, "Rollout=0", "ok: the release is offered to no install (Rollout=0): halted"},
        {{}, std::nullopt, "ok: the release is offered to every install (no Rollout=)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said);
        std::filesystem::remove_all(site_);
        const auto published = publish(row.options);
        ASSERT_EQ(published.exitCode, 0) << published.err;
        if (row.line)
            EXPECT_TRUE(Contains(list(), "\r\nVer=2.0.1.0\r\n" + *row.line + "\r\nExpires=")) << list();
        else
            EXPECT_FALSE(Contains(list(), "Rollout")) << list();
        const auto verified = verify();
        EXPECT_EQ(verified.exitCode, 0) << verified.out;
        // The line break after the text makes sure that the program's line ends there.
        EXPECT_TRUE(Contains(verified.out, row.said + "\n")) << verified.out;
    }
}

TEST_F(RolloutPublishing, RefreshWidensOrHaltsTheShareOnOfferAndChangesNothingElse)
{
    // `said` is worded so that it occurs in the output of both --refresh and --verify, and each
    // row checks it in both. A share of 100 is written as Rollout=100; the line is not dropped.
    struct Row {
        const char* what;
        std::vector<std::string> published;
        std::string percent;
        std::string said;
    } rows[] = {
        {"widened", {"--rollout", "5"}, "50", "offered to 50 % of installs (Rollout=50)"},
        {"halted", {"--rollout", "50"}, "0", "offered to no install (Rollout=0): halted"},
        {"a halt lifted for every install", {"--rollout", "0"}, "100", "offered to 100 % of installs (Rollout=100)"},
        {"given a share where it had none", {}, "20", "offered to 20 % of installs (Rollout=20)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(site_);
        ASSERT_EQ(publish(row.published).exitCode, 0);
        const std::string before = list();
        const std::string reply = ReadFile(site_ + "/index.asp");

        const auto run = refresh(row.percent);

        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, " of 2.0.1.0 signed anew, " + row.said + ": it expires on ")) << run.out;
        // Signing anew changes the validity lines, so they are left out on both sides. What
        // remains may differ from the earlier list in the share alone.
        EXPECT_EQ(update_list::WithoutValidityLines(list()), withShare(before, row.percent));
        EXPECT_EQ(ReadFile(site_ + "/index.asp"), reply);
        const auto verified = verify();
        EXPECT_EQ(verified.exitCode, 0) << verified.out;
        EXPECT_TRUE(Contains(verified.out, "ok: the release is " + row.said + "\n")) << verified.out;
    }
}

TEST_F(RolloutPublishing, RefreshRefusesAShareItCannotWriteAsClientsWouldReadIt)
{
    ASSERT_EQ(publish({"--rollout", "5"}).exitCode, 0);
    // Edited by hand: the first key of a name is the one clients read.
    std::string edited = list();
    // The offset of 2 skips the CRLF, so the new key stands at the start of the MaxF line, ahead
    // of the Rollout=5 that publishing wrote. Rewriting that later line would leave the earlier
    // key in force.
    edited.insert(edited.find("\r\nMaxF=") + 2, "rollout=7\r\n");
    WriteFile(site_ + "/update/2.0.1.0/list.ini", edited);
    const auto run = refresh("50");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "it holds Rollout in a form other than the Rollout= line this tool writes")) << run.err;
    // The refusal comes before anything is written: the edited list is still there byte for byte.
    EXPECT_EQ(list(), edited);
}

TEST_F(RolloutPublishing, TheVersionPublishedAgainKeepsTheShareItsListHas)
{
    ASSERT_EQ(publish({"--rollout", "5"}).exitCode, 0);
    ASSERT_EQ(refresh("50").exitCode, 0);
    const std::string widened = list();

    // The original command, run again after the share was widened, would take it back from 50 to
    // 5. It is refused with the command that changes a share, filled in with this tree and the
    // share asked for.
    const auto again = publish({"--rollout", "5"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(Contains(again.err, "offered to 50 % of installs; change its share by signing its list anew: "
                                    "tavro-release-server --refresh " + site_ + " --rollout 5 --sign-key FILE"))
        << again.err;
    EXPECT_EQ(list(), widened);

    // Without --rollout there is no conflict: the command succeeds and the share of 50 stays. The
    // list may be signed anew, so the comparison leaves out the validity lines.
    const auto plain = publish({});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(update_list::WithoutValidityLines(list()), update_list::WithoutValidityLines(widened));
}

TEST_F(RolloutPublishing, ExplainsWhatTheRolloutOptionTakes)
{
    struct Row {
        std::vector<std::string> arguments;
        std::string said;
    } rows[] = {
        {{"--rollout", "101"}, "--rollout takes a share of installs in per cent, from 0 to 100, not 101"},
        {{"--rollout", "5%"}, "--rollout takes a share of installs in per cent, from 0 to 100, not 5%"},
        {{"--rollout", "-1"}, "--rollout takes a share of installs in per cent, from 0 to 100, not -1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said);
        const auto run = publish(row.arguments);
        // A wrong use of the options ends with 2, while the refusals in the tests above end with
        // 1. "-1" counts as the value of --rollout, not as an option of its own.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(Contains(run.err, "tavro-release-server: " + row.said + "\n")) << run.err;
    }
    // No tree has been written to site_ at this point, so the complaint about the options has to
    // come before any about the tree.
    const auto verifying = RunToEnd({kProgram, "--verify", site_, "--rollout", "5"});
    EXPECT_EQ(verifying.exitCode, 2);
    EXPECT_TRUE(Contains(verifying.err, "--verify takes only --public-key")) << verifying.err;
}

}  // namespace
