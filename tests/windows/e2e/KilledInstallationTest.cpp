// TAVROUpdate.exe ended in the middle of its installation by the test hook
// of the Windows file operations, then started again: the next start finds
// the installation wholly undone or wholly done, and the dialog shows the
// version the record holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "DialogProbe.h"
#include "E2eSetting.h"
#include "TempDir.h"
#include "UpdaterProcess.h"
#include "resource.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::wstring kTitle = L"TAVRO \x5728\x7EBF\x5347\x7EA7";  // TAVRO 在线升级
constexpr DWORD kTimeoutMs = 60000;
constexpr DWORD kEndedAtFileStep = 0xDEAD;

std::string besideTheRecord(const char* name)
{
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    return std::string(directory) + "\\" + name;
}

std::string recordedVersion()
{
    char version[MAX_PATH] = {};
    GetPrivateProfileStringA("Version", "Ver", "<none>", version, MAX_PATH, besideTheRecord("TAVROUpdate.ini").c_str());
    return version;
}

struct Step {
    int step;           // the file operation the hook ends the program at
    const char* state;  // what the installation had reached
    bool installed;     // what the next start leaves
};

TEST(KilledInstallation, TheNextStartUndoesOrFinishesWhatTheHookCutOff)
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
    for (const Step& row : steps) {
        SCOPED_TRACE(row.state);
        DeleteFileA(besideTheRecord("TAVROUpdate.ini").c_str());
        testsupport::TempDir install;
        WriteFile(install / "TAVROPlayer.dat", "the old player's data");

        SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", std::to_string(row.step).c_str());
        {
            e2e::UpdaterProcess updater(e2e::UpdaterProgram(), install.path().string());
            HWND dialog = updater.WaitForDialog(kTitle, kTimeoutMs);
            ASSERT_NE(dialog, nullptr);
            e2e::DialogProbe(dialog).Click(IDC_START);
            DWORD exitCode = 0;
            ASSERT_TRUE(updater.WaitForExit(kTimeoutMs, &exitCode));
            EXPECT_EQ(exitCode, kEndedAtFileStep);
        }
        SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", nullptr);

        e2e::UpdaterProcess next(e2e::UpdaterProgram(), install.path().string());
        HWND dialog = next.WaitForDialog(kTitle, kTimeoutMs);
        ASSERT_NE(dialog, nullptr);
        e2e::DialogProbe probe(dialog);
        EXPECT_EQ(probe.Text(IDC_CURVERSION), recordedVersion());
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(install.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        if (row.installed) {
            EXPECT_EQ(recordedVersion(), "2.1.0.0");
            EXPECT_EQ(names, (std::vector<std::string>{"TAVROPlayer.dat", "TAVROSetUp.exe"}));
            EXPECT_TRUE(ReadFile(install / "TAVROPlayer.dat") ==
                        ReadFile(e2e::ReleaseDirectory() + "\\TAVROPlayer.dat"));
        } else {
            EXPECT_EQ(recordedVersion(), "2.0.0.0");
            EXPECT_EQ(names, std::vector<std::string>{"TAVROPlayer.dat"});
            EXPECT_EQ(ReadFile(install / "TAVROPlayer.dat"), "the old player's data");
        }
        EXPECT_FALSE(fs::exists(besideTheRecord("TAVROUpdate.journal")));
        EXPECT_FALSE(fs::exists(besideTheRecord("TAVROUpdate.journal.new")));
        probe.Click(IDC_CLOSE);
        DWORD exitCode = 1;
        EXPECT_TRUE(next.WaitForExit(kTimeoutMs, &exitCode));
    }
}

}  // namespace
