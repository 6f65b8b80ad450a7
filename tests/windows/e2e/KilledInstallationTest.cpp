// TAVROUpdate.exe ended in the middle of its installation by the test hook
// of the Windows file operations, then started again: the next start finds
// the installation wholly undone or wholly done, and the dialog shows the
// version the record holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OperationLog.h"
#include "TempDir.h"
#include "UpdaterFixture.h"
#include "resource.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr DWORD kEndedAtFileStep = 0xDEAD;

struct Step {
    std::string operation;  // how the hook's log begins the first such operation; the program ends at it
    const char* state;      // what the installation had reached
    bool installed;         // what the next start leaves
};

class KilledInstallation : public e2e::UpdaterFixture {
protected:
    // The operations of this release's installation run to its end, from
    // the program's start.
    std::vector<std::string> LogAnInstallation(const std::string& release)
    {
        NewInstallation();
        ServeRelease(release, "2.1.0.0");
        WriteFile(Installed("TAVROPlayer.dat"), "the old player's data");
        const e2e::OperationLog log;
        const e2e::DialogProbe dialog = StartProgram();
        EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_TRUE(CloseProgram(dialog));
        // The setup program the run opened has run before its directory
        // goes; one still starting there would not end.
        EXPECT_TRUE(WaitForInstalled("TAVROSetUp.ran"));
        return log.Operations();
    }
};

// The number of the first of `operations` that starts with `prefix`, counted
// from 1 as the hook counts; 0 when none does.
size_t stepOf(const std::vector<std::string>& operations, const std::string& prefix)
{
    for (size_t i = 0; i < operations.size(); ++i)
        if (operations[i].compare(0, prefix.size(), prefix) == 0)
            return i + 1;
    return 0;
}

TEST_F(KilledInstallation, TheNextStartUndoesOrFinishesWhatTheHookCutOff)
{
    // This release has two files, of which one replaces an old file.
    const std::string release = e2e::WindowsPath(TAVRO_E2E_RELEASE_DIR);
    const std::vector<std::string> operations = LogAnInstallation(release);
    const Step steps[] = {
        {"PlaceCopy ", "preparing: the first copy", false},
        {"MoveReplacing " + Installed("TAVROPlayer.dat.tavro-new") + " ",
         "switching: the old player moved aside, the new one not yet in", false},
        {"FlushFile ", "committed: the record written, not yet flushed", true},
    };
    for (const Step& row : steps) {
        SCOPED_TRACE(row.state);
        const size_t step = stepOf(operations, row.operation);
        ASSERT_GT(step, 1u) << row.operation;
        NewInstallation();
        ServeRelease(release, "2.1.0.0");
        WriteFile(Installed("TAVROPlayer.dat"), "the old player's data");

        {
            const e2e::EndAtStep end(step);
            StartProgram().Click(IDC_START);
        }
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
        for (const std::string& name : NamesBesideTheRecord())
            EXPECT_EQ(name.find(".journal"), std::string::npos) << name;
        EXPECT_TRUE(CloseProgram(next));
    }
}

}  // namespace
