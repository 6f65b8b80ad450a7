// An installation that meets a file it cannot switch: undone at once, the
// record kept, "cannot copy" shown, and nothing of its own left; once the
// file is free, the next run installs. A program file in use, which Windows
// lets one rename but not remove, is switched all the same, and its old
// file removed at a later start; until then, its name is taken, and a later
// release installs nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SmallReleaseFixture.h"
#include "TempDir.h"
#include "resource.h"

namespace {

using e2e::DialogProbe;
using e2e::InstallState;

const char kCopyFailedStatus[] = "更新失败,无法复制更新文件!";
const char kDoneStatus[] = "程序已经更新完成!(100%)";

class UnswitchableFile : public e2e::SmallReleaseFixture {};

HANDLE open(const std::string& path, DWORD sharing)
{
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    return file;
}

TEST_F(UnswitchableFile, IsUndoneAtOnceAndTheRecordKept)
{
    HANDLE held = INVALID_HANDLE_VALUE;
    std::string moved;
    const struct {
        const char* name;
        std::function<void()> block;  // puts the obstacle in the installation's way
        std::function<void()> free;   // takes it away again
    } obstacles[] = {
        // The first file is switched by then, and must be put back.
        {"the second old file held open without sharing, as a running player holds its data",
         [&] { held = open(Installed(kSecondName), 0); }, [&] { CloseHandle(held); }},
        // Moving a file aside needs its openers to share deleting too.
        {"the second old file held open, shared for reading and writing",
         [&] { held = open(Installed(kSecondName), FILE_SHARE_READ | FILE_SHARE_WRITE); },
         [&] { CloseHandle(held); }},
        {"the second old file read-only",
         [&] { SetFileAttributesA(Installed(kSecondName).c_str(), FILE_ATTRIBUTE_READONLY); },
         [&] { SetFileAttributesA(Installed(kSecondName).c_str(), FILE_ATTRIBUTE_NORMAL); }},
        {"a directory where the second file should be",
         [&] {
             moved = testsupport::ReadFile(Installed(kSecondName));
             DeleteFileA(Installed(kSecondName).c_str());
             CreateDirectoryA(Installed(kSecondName).c_str(), nullptr);
         },
         [&] {
             RemoveDirectoryA(Installed(kSecondName).c_str());
             testsupport::WriteFile(Installed(kSecondName), moved);
         }},
        {"a directory where the new file should go",
         [&] { CreateDirectoryA(Installed(kNewName).c_str(), nullptr); },
         [&] { RemoveDirectoryA(Installed(kNewName).c_str()); }},
    };
    for (const auto& row : obstacles) {
        SCOPED_TRACE(row.name);
        NewInstallationOfTheOldFiles();
        const std::map<std::string, std::string> before = InstallDirectoryContents();
        row.block();

        const DialogProbe dialog = StartProgram();
        EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_EQ(dialog.Text(IDC_STATUS), kCopyFailedStatus);
        EXPECT_EQ(dialog.Text(IDC_START), "更新失败");
        EXPECT_EQ(RecordedVersion(), kOldVersion);
        EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
        row.free();
        EXPECT_EQ(InstallDirectoryContents(), before);
        EXPECT_TRUE(CloseProgram(dialog));

        const DialogProbe again = StartProgram();
        EXPECT_TRUE(ClickStartAndWaitForTheEnd(again));
        EXPECT_EQ(again.Text(IDC_STATUS), kDoneStatus);
        EXPECT_EQ(WhatIsInstalled(), InstallState::NewFiles);
        EXPECT_EQ(RecordedVersion(), kNewVersion);
        EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
        EXPECT_TRUE(CloseProgram(again));
    }
}

// The player, started from the install directory, runs while it is
// updated.
class RunningPlayer {
public:
    explicit RunningPlayer(const std::string& path)
    {
        HANDLE running = CreateEventA(nullptr, TRUE, FALSE, "TAVROPlayerStandInRunning");
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string commandLine = "\"" + path + "\"";
        started_ = CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process_) &&
                   WaitForSingleObject(running, 10000) == WAIT_OBJECT_0;
        CloseHandle(running);
    }
    ~RunningPlayer() { End(); }
    RunningPlayer(const RunningPlayer&) = delete;
    RunningPlayer& operator=(const RunningPlayer&) = delete;

    bool Started() const { return started_; }
    void End()
    {
        if (process_.hProcess == nullptr)
            return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST_F(UnswitchableFile, AProgramFileInUseIsMovedAsideAndRemovedAtALaterStart)
{
    const testsupport::TempDir release;
    const std::string newPlayer = "the new player, which needs not run here";
    testsupport::WriteFile(release / "TAVROPlayer.exe", newPlayer);
    ServeRelease(release.path().string(), kNewVersion);
    ASSERT_TRUE(CopyFileA(e2e::WindowsPath(TAVRO_E2E_RUNNING_PLAYER).c_str(), Installed("TAVROPlayer.exe").c_str(),
                          TRUE));
    RunningPlayer player(Installed("TAVROPlayer.exe"));
    ASSERT_TRUE(player.Started());

    const DialogProbe dialog = StartProgram();
    EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog));
    EXPECT_EQ(dialog.Text(IDC_STATUS), kDoneStatus);
    EXPECT_EQ(testsupport::ReadFile(Installed("TAVROPlayer.exe")), newPlayer);
    EXPECT_EQ(RecordedVersion(), kNewVersion);
    // The old file stays while the player runs from it, and the journal
    // that names it for removal.
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"TAVROPlayer.exe", "TAVROPlayer.exe.tavro-old"}));
    const std::vector<std::string> beside = NamesBesideTheRecord();
    EXPECT_EQ(std::count_if(beside.begin(), beside.end(),
                            [](const std::string& name) { return name.size() > 8 && name.substr(name.size() - 8) == ".journal"; }),
              1);
    EXPECT_TRUE(CloseProgram(dialog));

    // A later release, while the backup's name is still taken, installs
    // nothing until the player has ended.
    const testsupport::TempDir laterRelease;
    testsupport::WriteFile(laterRelease / "TAVROPlayer.exe", "a later player");
    ServeRelease(laterRelease.path().string(), "2.2.0.0");
    const DialogProbe whileItRuns = StartProgram();
    EXPECT_EQ(whileItRuns.Text(IDC_CURVERSION), kNewVersion);
    EXPECT_TRUE(ClickStartAndWaitForTheEnd(whileItRuns));
    EXPECT_EQ(whileItRuns.Text(IDC_STATUS), kCopyFailedStatus);
    EXPECT_EQ(RecordedVersion(), kNewVersion);
    EXPECT_EQ(testsupport::ReadFile(Installed("TAVROPlayer.exe")), newPlayer);
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"TAVROPlayer.exe", "TAVROPlayer.exe.tavro-old"}));
    EXPECT_TRUE(CloseProgram(whileItRuns));

    player.End();
    const DialogProbe later = StartProgram();
    EXPECT_EQ(later.Text(IDC_CURVERSION), kNewVersion);
    EXPECT_EQ(InstalledNames(), std::vector<std::string>{"TAVROPlayer.exe"});
    EXPECT_EQ(testsupport::ReadFile(Installed("TAVROPlayer.exe")), newPlayer);
    EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
    EXPECT_TRUE(ClickStartAndWaitForTheEnd(later));
    EXPECT_EQ(later.Text(IDC_STATUS), kDoneStatus);
    EXPECT_EQ(testsupport::ReadFile(Installed("TAVROPlayer.exe")), "a later player");
    EXPECT_EQ(RecordedVersion(), "2.2.0.0");
    EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
    EXPECT_TRUE(CloseProgram(later));
}

}  // namespace
