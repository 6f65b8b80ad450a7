// TAVROUpdate.exe ended in the middle of its installation by the test hook
// of the Windows file operations, then started again: the next start finds
// the installation wholly undone or wholly done, and the dialog shows the
// version the record holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "UpdaterFixture.h"
#include "resource.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr DWORD kEndedAtFileStep = 0xDEAD;

struct Step {
    int step;           // the file operation the hook ends the program at
    const char* state;  // what the installation had reached
    bool installed;     // what the next start leaves
};

class KilledInstallation : public e2e::UpdaterFixture {};

TEST_F(KilledInstallation, TheNextStartUndoesOrFinishesWhatTheHookCutOff)
{
    // Counted from the program's start, for this release of two files of
    // which one replaces an old file: 3 to look for a journal at the start,
    // 3 more at the installation, 7 to look at the targets, 3 per journal
    // write, 2 copies and their sync, the switch (the old player moved
    // aside at 23, the new one in at 24).
    const Step steps[] = {
        {17, "preparing: the first copy", false},
        {24, "switching: the player switched, the setup program not yet", false},
        {30, "committed: the record written, not yet flushed", true},
    };
    const std::string release = e2e::WindowsPath(TAVRO_E2E_RELEASE_DIR);
    for (const Step& row : steps) {
        SCOPED_TRACE(row.state);
        NewInstallation();
        ServeRelease(release, "2.1.0.0");
        WriteFile(Installed("TAVROPlayer.dat"), "the old player's data");

        SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", std::to_string(row.step).c_str());
        const e2e::DialogProbe killed = StartProgram();
        SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", nullptr);
        killed.Click(IDC_START);
        EXPECT_EQ(WaitForProgramToEnd(), kEndedAtFileStep);

        const e2e::DialogProbe next = StartProgram();
        EXPECT_EQ(next.Text(IDC_CURVERSION), RecordedVersion());
        if (row.installed) {
            EXPECT_EQ(RecordedVersion(), "2.1.0.0");
            EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"TAVROPlayer.dat", "TAVROSetUp.exe"}));
            EXPECT_TRUE(ReadFile(Installed("TAVROPlayer.dat")) == ReadFile(release + "\\TAVROPlayer.dat"));
        } else {
            EXPECT_EQ(RecordedVersion(), "2.0.0.0");
            EXPECT_EQ(InstalledNames(), std::vector<std::string>{"TAVROPlayer.dat"});
            EXPECT_EQ(ReadFile(Installed("TAVROPlayer.dat")), "the old player's data");
        }
        EXPECT_FALSE(testsupport::Exists(BesideTheRecord("TAVROUpdate.journal")));
        EXPECT_FALSE(testsupport::Exists(BesideTheRecord("TAVROUpdate.journal.new")));
        EXPECT_TRUE(CloseProgram(next));
    }
}

}  // namespace
