// How far the run's log may grow, whatever a run or its server does.
#include <gtest/gtest.h>

#include "RunLog.h"
#include "TempDir.h"

namespace {

using testsupport::ReadFile;

TEST(RunLogLimit, ALogThatReachesItsLimitStopsButStillEndsWithTheRunsEnd)
{
    testsupport::TempDir temp;
    {
        RunLog log;
        log.Start((temp.path().string() + "/").c_str());
        const CString url = CString(std::string(300, 'u'));
        for (int i = 0; i < 20000; ++i)
            log.Line({"GET ", url, ": entry ", i});
        log.End("done", {"20000 files installed"});
    }
    const std::string text = ReadFile(temp / "TAVROUpdate.log");
    // The notice and the end line may go past the limit, by 200 bytes at most. The lower bound
    // leaves room for one entry that no longer fitted, about 320 bytes.
    EXPECT_LE(text.size(), kMaxLogBytes + 200);
    EXPECT_GT(text.size(), kMaxLogBytes - 400);
    // The final CR LF starts at size - 2, so a search from size - 3 skips it and finds the break
    // before the last line; + 2 steps over that break.
    const size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
    EXPECT_EQ(text.substr(lastLine, 31), "end: done: 20000 files installe");
    const size_t leftOut = text.rfind("\r\n", lastLine - 3) + 2;
    EXPECT_EQ(text.substr(leftOut, lastLine - leftOut),
              "... later lines left out: the log has reached its limit\r\n");
}

TEST(RunLogLimit, AQuotedValueShowsItsStartAndItsLength)
{
    const std::string value = std::string(kMaxQuotedBytes, 'v') + "tail";
    EXPECT_EQ(LogPart(CString(value)).text(),
              "\"" + std::string(kMaxQuotedBytes, 'v') + "\"... (" + std::to_string(value.size()) + " bytes in all)");
    // A value of exactly the limit is shown whole, without the mark or the length.
    EXPECT_EQ(LogPart(CString(std::string(kMaxQuotedBytes, 'v'))).text(),
              "\"" + std::string(kMaxQuotedBytes, 'v') + "\"");
}

}  // namespace
