// A whole run's transfers against a server that keeps connections open.
#include <gtest/gtest.h>

#include "RunFixture.h"

namespace {

using testsupport::ReleaseFile;
using namespace std::chrono_literals;

const char kDoneCaption[] = "\xC9\xFD\xBC\xB6\xCD\xEA\xB3\xC9";  // 升级完成

class ConnectionRun : public testsupport::RunFixture {
protected:
    const std::vector<ReleaseFile> files = {
        {"a.dll", std::string(20000, 'a')}, {"b.dat", std::string(30000, 'b')}, {"c.exe", std::string(10, 'c')}};
};

TEST_F(ConnectionRun, AWholeRunTakesOneConnection)
{
    ServeRelease("2.0.1.0", files);
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(run.start.text, kDoneCaption);
    EXPECT_EQ(RequestedPaths().size(), 5u);
    EXPECT_EQ(server.AcceptedConnections(), 1u);
}

// The run waits a second before it asks for the list, and a tenth of one
// before the files: the server drops the idle connection each time.
TEST_F(ConnectionRun, AConnectionTheServerDroppedDuringARunIsReplaced)
{
    server.CloseIdleConnectionsAfter(30ms);
    ServeRelease("2.0.1.0", files);
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(run.start.text, kDoneCaption);
    for (const ReleaseFile& file : files)
        EXPECT_EQ(testsupport::ReadFile(install + "/" + file.name), file.bytes) << file.name;
    EXPECT_GE(server.AcceptedConnections(), 3u);
}

}  // namespace
