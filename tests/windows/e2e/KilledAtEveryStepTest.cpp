// TAVROUpdate.exe ended by the test hook of the Windows file operations at
// each operation of an installation in turn, and once past the last, then
// started again: every time, the next start leaves the old files or the new
// ones, byte for byte, the record and the dialog agreeing, and nothing of
// the installation's own behind; and the update run after that completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SmallReleaseFixture.h"
#include "TempDir.h"
#include "resource.h"

namespace {

using e2e::DialogProbe;
using e2e::InstallState;

constexpr DWORD kEndedAtFileStep = 0xDEAD;
const char kDoneStatus[] = "程序已经更新完成!(100%)";
const char kNothingToDoStatus[] = "您的程序已经是最新最新版本，不需要更新!";

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

class KilledAtEveryStep : public e2e::SmallReleaseFixture {
protected:
    // The file operations of one run to the end, as the hook logs them:
    // how many the program takes before its dialog is up, and then those
    // of the installation, each "OPERATION PATH".
    struct Operations {
        size_t beforeTheDialog = 0;
        std::vector<std::string> ofTheInstallation;
    };

    Operations LogAnInstallation()
    {
        const testsupport::TempDir logDirectory;
        const std::string log = logDirectory / "operations.log";
        SetEnvironmentVariableA("TAVRO_FILE_STEP_LOG", log.c_str());
        const DialogProbe dialog = StartProgram();
        SetEnvironmentVariableA("TAVRO_FILE_STEP_LOG", nullptr);
        Operations operations;
        operations.beforeTheDialog = lines(testsupport::ReadFile(log)).size();
        EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_EQ(dialog.Text(IDC_STATUS), kDoneStatus);
        EXPECT_TRUE(CloseProgram(dialog));
        const std::vector<std::string> all = lines(testsupport::ReadFile(log));
        operations.ofTheInstallation.assign(all.begin() + static_cast<long>(operations.beforeTheDialog), all.end());
        return operations;
    }

    // What the next start left, checked: the old or the new files, the
    // record and the dialog agreeing, nothing of the installation's own.
    InstallState CheckWhatTheNextStartLeft(const DialogProbe& next)
    {
        const InstallState installed = WhatIsInstalled();
        EXPECT_NE(installed, InstallState::Neither) << ToString(installed);
        EXPECT_EQ(RecordedVersion(), VersionOf(installed)) << ToString(installed);
        EXPECT_EQ(next.Text(IDC_CURVERSION), RecordedVersion());
        EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
        return installed;
    }
};

TEST_F(KilledAtEveryStep, TheNextStartLeavesTheOldOrTheNewFilesAndTheUpdateThenCompletes)
{
    NewInstallationOfTheOldFiles();
    const Operations operations = LogAnInstallation();
    // Three files, each looked at, copied and switched, and the journal
    // written and removed: far more than a dozen.
    ASSERT_GT(operations.ofTheInstallation.size(), 12u);

    std::vector<InstallState> left;
    for (size_t i = 0; i <= operations.ofTheInstallation.size(); ++i) {
        const bool pastTheLast = i == operations.ofTheInstallation.size();
        const size_t step = operations.beforeTheDialog + i + 1;
        SCOPED_TRACE("ended at operation " + std::to_string(step) + ": " +
                     (pastTheLast ? "past the last" : operations.ofTheInstallation[i]));
        NewInstallationOfTheOldFiles();

        SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", std::to_string(step).c_str());
        const DialogProbe cutOff = StartProgram();
        SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", nullptr);
        if (pastTheLast) {
            EXPECT_TRUE(ClickStartAndWaitForTheEnd(cutOff));
            EXPECT_EQ(cutOff.Text(IDC_STATUS), kDoneStatus);
            EXPECT_TRUE(CloseProgram(cutOff));
        } else {
            cutOff.Click(IDC_START);
            ASSERT_EQ(WaitForProgramToEnd(), kEndedAtFileStep);
        }

        const DialogProbe next = StartProgram();
        const InstallState installed = CheckWhatTheNextStartLeft(next);
        left.push_back(installed);

        EXPECT_TRUE(ClickStartAndWaitForTheEnd(next));
        EXPECT_EQ(next.Text(IDC_STATUS), installed == InstallState::OldFiles ? kDoneStatus : kNothingToDoStatus);
        EXPECT_EQ(WhatIsInstalled(), InstallState::NewFiles);
        EXPECT_EQ(RecordedVersion(), kNewVersion);
        EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
        EXPECT_TRUE(CloseProgram(next));
    }

    // Undone up to one operation, finished from there on.
    ASSERT_EQ(left.front(), InstallState::OldFiles);
    const auto firstFinished = std::find(left.begin(), left.end(), InstallState::NewFiles);
    EXPECT_TRUE(std::all_of(firstFinished, left.end(), [](InstallState s) { return s == InstallState::NewFiles; }))
        << "a kill after one that finished the installation undid it";
}

}  // namespace
