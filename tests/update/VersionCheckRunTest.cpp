// The version check of a run, from the click on Start to its two early end
// states, against the loopback endpoint.
#include <gtest/gtest.h>

#include "Gbk.h"
#include "RunFixture.h"
#include "TempDir.h"

namespace {

using testsupport::RunOutcome;
using Lines = std::vector<std::string>;

// expectFinal compares these with the first six entries of RunOutcome::changes, so their order
// counts and later changes do not.
const Lines kRunningState = {
    "menu 61536 grayed", "1006 shown", "1002 shown", "1003 disabled", "1004 disabled", "1003 text 正在更新",
};

// Both early ends make the same eight changes in this order; only the final status and the caption
// of the Start button differ.
Lines endState(const std::string& status, const std::string& startCaption)
{
    return {
        "1006 text 正在检测新版本...",
        "1006 text " + status,
        "1003 shown",
        "1002 hidden",
        "1003 disabled",
        "1004 enabled",
        "1003 text " + startCaption,
        "1004 text 关闭",
    };
}

const Lines kFailed = endState("更新失败,请检测网络是否正常!", "更新失败");
const Lines kNoUpdateNeeded = endState("您的程序已经是最新最新版本，不需要更新!", "无需更新");

void expectFinal(const RunOutcome& run, const Lines& workerChanges)
{
    EXPECT_TRUE(run.workerEnded);
    EXPECT_EQ(run.exitCode, 0u);
    // The min keeps the copy inside a shorter list, so a run with too few changes fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(Lines(run.changes.begin(), run.changes.begin() + std::min(run.changes.size(), kRunningState.size())),
              kRunningState);
    // Compared whole: one more status, such as that of the list download, fails the test.
    EXPECT_EQ(run.workerChanges, workerChanges);
    EXPECT_FALSE(run.start.enabled);
    EXPECT_TRUE(run.start.visible);
    EXPECT_TRUE(run.close.enabled);
    EXPECT_FALSE(run.progress.visible);
    EXPECT_TRUE(run.status.visible);
    EXPECT_TRUE(run.systemMenuCloseGrayed);
}

class VersionCheckRun : public testsupport::RunFixture {};

struct ReplyCase {
    const char* name;
    std::string reply;
    const Lines* end;
};

TEST_F(VersionCheckRun, EndsAsTheReplySays)
{
    // Only the exact five bytes and the empty reply fail.
    const ReplyCase cases[] = {
        {"the five bytes Error", "Error", &kFailed},
        {"empty", "", &kFailed},
        {"Error in other case", "error", &kNoUpdateNeeded},
        {"Error with a line break", "Error\r\n", &kNoUpdateNeeded},
        {"no hash", "2.0.0.9", &kNoUpdateNeeded},
        {"one hash, greater version", "A#9.9.9.9", &kNoUpdateNeeded},
        {"empty version", "A##http://127.0.0.1:1/l.ini#", &kNoUpdateNeeded},
        {"same version", "A#2.0.0.0#http://127.0.0.1:1/l.ini#", &kNoUpdateNeeded},
    };
    for (const ReplyCase& row : cases) {
        SCOPED_TRACE(row.name);
        ReplyVersion(row.reply);
        expectFinal(Run(), *row.end);
    }
}

TEST_F(VersionCheckRun, AnErrorStatusIsAFailedCheckNotAReply)
{
    // The body alone would read as the same version and end in kNoUpdateNeeded, so kFailed shows
    // that the status was heeded.
    server.Route("/index.asp", httpfixture::Reply::Body("A#2.0.0.0#u#", 500));
    expectFinal(Run(), kFailed);
}

TEST_F(VersionCheckRun, AnUnreachableEndpointFails)
{
    // Nothing is routed: the server answers 404, as a server without the page would.
    expectFinal(Run(), kFailed);
}

TEST_F(VersionCheckRun, AReplyCutShortFails)
{
    // The part that arrives already holds a version, 3.0, yet no further status may appear before
    // the failure.
    server.Route("/index.asp", httpfixture::Reply::CutShort("A#3.0#", 100));
    expectFinal(Run(), kFailed);
}

TEST_F(VersionCheckRun, AsksTheEndpointOnceWithTheInstalledVersionFromTheRecord)
{
    testsupport::WriteFile(record, "[Version]\r\nVer=2.0.0.9\r\n");
    // The last parts differ first at '9' and '1', and '1' sorts lower, so nothing is offered.
    ReplyVersion("A#2.0.0.10#u#");  // greater as a number, less as text
    expectFinal(Run(), kNoUpdateNeeded);
    const auto requests = server.Requests();
    // An assertion, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/index.asp");
    EXPECT_EQ(requests[0].query, "action=Auto");
}

}  // namespace
