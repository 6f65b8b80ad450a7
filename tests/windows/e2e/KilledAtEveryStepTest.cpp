// TAVROUpdate.exe ended by the test hook of the Windows file operations at
// each operation of an installation in turn, and once past the last, then
// started again: every time, the next start leaves the old files or the new
// ones, byte for byte, the record and the dialog agreeing, and nothing of
// the installation's own behind; and the update run after that completes.
// The same when that start's recovery is itself ended at each of its
// operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OperationLog.h"
#include "SmallReleaseFixture.h"
#include "TempDir.h"
#include "resource.h"

namespace {

using e2e::DialogProbe;
using e2e::EndAtStep;
using e2e::OperationLog;
using e2e::InstallState;

constexpr DWORD kEndedAtFileStep = 0xDEAD;
const char kDoneStatus[] = "程序已经更新完成!(100%)";
const char kNothingToDoStatus[] = "您的程序已经是最新最新版本，不需要更新!";

std::string describe(size_t step, const std::vector<std::string>& operations, size_t first)
{
    const size_t index = step - first;
    return "ended at operation " + std::to_string(step) + ": " +
           (index < operations.size() ? operations[index] : std::string("past the last"));
}

class KilledAtEveryStep : public e2e::SmallReleaseFixture {
protected:
    // The operations of one run to the end: how many the program takes
    // before its dialog is up, and then those of the installation.
    struct Operations {
        size_t beforeTheDialog = 0;
        std::vector<std::string> ofTheInstallation;
    };

    Operations LogAnInstallation()
    {
        Operations operations;
        const OperationLog log;
        const DialogProbe dialog = StartProgram();
        operations.beforeTheDialog = log.Operations().size();
        EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_EQ(dialog.Text(IDC_STATUS), kDoneStatus);
        EXPECT_TRUE(CloseProgram(dialog));
        const std::vector<std::string> all = log.Operations();
        operations.ofTheInstallation.assign(all.begin() + static_cast<long>(operations.beforeTheDialog), all.end());
        return operations;
    }

    // The old files installed, and an update of them ended at `step`.
    void CutOffAnInstallationAt(size_t step)
    {
        NewInstallationOfTheOldFiles();
        const EndAtStep end(step);
        StartProgram().Click(IDC_START);
        ASSERT_EQ(WaitForProgramToEnd(), kEndedAtFileStep);
    }

    // What the next start left, checked: the old or the new files, the
    // record and the dialog agreeing, nothing of the installation's own.
    InstallState CheckWhatTheStartLeft(const DialogProbe& next)
    {
        const InstallState installed = WhatIsInstalled();
        EXPECT_NE(installed, InstallState::Neither) << ToString(installed);
        EXPECT_EQ(RecordedVersion(), VersionOf(installed)) << ToString(installed);
        EXPECT_EQ(next.Text(IDC_CURVERSION), RecordedVersion());
        EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
        return installed;
    }

    // Runs the update on the started program, which ends with the new
    // files installed, and closes it.
    void CheckTheUpdateCompletes(const DialogProbe& dialog, InstallState installed)
    {
        EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_EQ(dialog.Text(IDC_STATUS), installed == InstallState::OldFiles ? kDoneStatus : kNothingToDoStatus);
        EXPECT_EQ(WhatIsInstalled(), InstallState::NewFiles);
        EXPECT_EQ(RecordedVersion(), kNewVersion);
        EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
        EXPECT_TRUE(CloseProgram(dialog));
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
    const size_t first = operations.beforeTheDialog + 1;
    for (size_t step = first; step <= first + operations.ofTheInstallation.size(); ++step) {
        SCOPED_TRACE(describe(step, operations.ofTheInstallation, first));
        if (step < first + operations.ofTheInstallation.size()) {
            CutOffAnInstallationAt(step);
        } else {
            NewInstallationOfTheOldFiles();
            const EndAtStep end(step);
            const DialogProbe uncut = StartProgram();
            EXPECT_TRUE(ClickStartAndWaitForTheEnd(uncut));
            EXPECT_EQ(uncut.Text(IDC_STATUS), kDoneStatus);
            EXPECT_TRUE(CloseProgram(uncut));
        }
        const DialogProbe next = StartProgram();
        left.push_back(CheckWhatTheStartLeft(next));
        CheckTheUpdateCompletes(next, left.back());
    }

    // Undone up to one operation, finished from there on.
    ASSERT_EQ(left.front(), InstallState::OldFiles);
    const auto firstFinished = std::find(left.begin(), left.end(), InstallState::NewFiles);
    EXPECT_TRUE(std::all_of(firstFinished, left.end(), [](InstallState s) { return s == InstallState::NewFiles; }))
        << "a kill after one that finished the installation undid it";
}

// The record and the journals are one place for the machine, the install
// directory wherever the program starts: a start from another directory
// after a cut at any move of the switch, or once the record is written,
// changes nothing, and the start in the install directory then recovers.
TEST_F(KilledAtEveryStep, AStartElsewhereAfterACutLeavesTheInstallationToItsOwnStart)
{
    NewInstallationOfTheOldFiles();
    const Operations operations = LogAnInstallation();
    const size_t first = operations.beforeTheDialog + 1;
    const std::string record = "\\TAVROUpdate.ini";
    std::vector<size_t> steps;
    for (size_t i = 0; i < operations.ofTheInstallation.size(); ++i) {
        const std::string& logged = operations.ofTheInstallation[i];
        const bool flushesTheRecord = logged.rfind("FlushFile ", 0) == 0 && logged.size() >= record.size() &&
                                      logged.compare(logged.size() - record.size(), record.size(), record) == 0;
        if (logged.rfind("MoveReplacing ", 0) == 0 || flushesTheRecord)
            steps.push_back(first + i);
    }
    ASSERT_GT(steps.size(), 6u);

    const testsupport::TempDir elsewhere;
    for (const size_t step : steps) {
        SCOPED_TRACE(describe(step, operations.ofTheInstallation, first));
        CutOffAnInstallationAt(step);
        const std::vector<std::string> beside = NamesBesideTheRecord();
        const std::vector<std::string> installed = InstalledNames();
        EXPECT_TRUE(CloseProgram(StartProgram(TAVRO_E2E_UPDATER, elsewhere.path().string())));
        EXPECT_EQ(NamesBesideTheRecord(), beside);
        EXPECT_EQ(InstalledNames(), installed);
        const DialogProbe next = StartProgram();
        CheckTheUpdateCompletes(next, CheckWhatTheStartLeft(next));
    }
}

// A start that recovers, ended at each operation of its recovery, and the
// start after it: that one finishes what the first began.
TEST_F(KilledAtEveryStep, ARecoveryEndedOnTheWayIsTakenAgainAtTheNextStart)
{
    NewInstallationOfTheOldFiles();
    const Operations operations = LogAnInstallation();
    // The first operation `operation` whose path (for a move, the target)
    // ends in `pathEnd`; the install directory differs from one
    // installation to the next.
    const auto stepOf = [&](const std::string& operation, const std::string& pathEnd) {
        const auto found = std::find_if(operations.ofTheInstallation.begin(), operations.ofTheInstallation.end(),
                                        [&](const std::string& logged) {
                                            return logged.rfind(operation + " ", 0) == 0 &&
                                                   logged.size() >= pathEnd.size() &&
                                                   logged.compare(logged.size() - pathEnd.size(), pathEnd.size(),
                                                                  pathEnd) == 0;
                                        });
        EXPECT_NE(found, operations.ofTheInstallation.end()) << operation << " ..." << pathEnd;
        return operations.beforeTheDialog + 1 + static_cast<size_t>(found - operations.ofTheInstallation.begin());
    };
    const std::string second = std::string("\\") + kSecondName;
    const struct {
        const char* name;
        size_t step;
    } cutOffs[] = {
        // Undone: the first file switched, the second moved aside and its
        // new copy about to be moved in.
        {"in the switch", stepOf("MoveReplacing", second)},
        // Finished: the record written but not flushed.
        {"once committed", stepOf("FlushFile", "\\TAVROUpdate.ini")},
    };
    for (const auto& cutOff : cutOffs) {
        CutOffAnInstallationAt(cutOff.step);
        std::vector<std::string> recovery;
        InstallState recovered;
        {
            const OperationLog log;
            const DialogProbe recovering = StartProgram();
            recovery = log.Operations();
            recovered = CheckWhatTheStartLeft(recovering);
            EXPECT_TRUE(CloseProgram(recovering));
        }
        // More than the three of a start with nothing to recover.
        ASSERT_GT(recovery.size(), 3u) << cutOff.name;

        for (size_t step = 1; step <= recovery.size(); ++step) {
            SCOPED_TRACE(std::string(cutOff.name) + ", then the recovery " + describe(step, recovery, 1));
            CutOffAnInstallationAt(cutOff.step);
            {
                const EndAtStep end(step);
                ASSERT_EQ(StartProgramAndWaitForItToEnd(), kEndedAtFileStep);
            }
            const DialogProbe next = StartProgram();
            EXPECT_EQ(CheckWhatTheStartLeft(next), recovered);
            CheckTheUpdateCompletes(next, recovered);
        }
    }
}

}  // namespace
