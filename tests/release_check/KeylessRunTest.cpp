// A program built without a key takes a signed list as any other: the
// keys it does not check are ignored, and the release installs.
#include "RunFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

class KeylessRun : public testsupport::RunFixture {};

}  // namespace

TEST_F(KeylessRun, InstallsASignedReleaseAsAnyOther)
{
    const update_list::SigningKey key = update_list::SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM);
    ServeRelease("2.0.1.0", {{"a.dll", "new a"}, {"TAVROSetUp.exe", testsupport::SetupProgram()}},
                 {&key, std::time(nullptr) + 3600});

    const testsupport::RunOutcome run = Run();

    EXPECT_TRUE(run.workerEnded);
    EXPECT_EQ(testsupport::ReadFile(install + "/a.dll"), "new a");
    EXPECT_EQ(WaitForSetupMarker(), install + "\n");
}
