// TAVROUpdate.exe from the outside, as a user runs it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LoopbackEndpoint.h"
#include "ReleaseRoutes.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "UpdaterFixture.h"
#include "resource.h"

namespace {

using e2e::DialogProbe;
using httpfixture::Reply;
using testsupport::ReadFile;

// The test release: TAVROSetUp.exe, which leaves a mark where it runs, and
// a data file.
std::string releaseDirectory() { return e2e::WindowsPath(TAVRO_E2E_RELEASE_DIR); }

class UpdaterRun : public e2e::UpdaterFixture {
protected:
    // Starts the program, checks its idle dialog, and runs it to the end.
    DialogProbe RunToTheEnd()
    {
        const DialogProbe dialog = StartProgram();
        EXPECT_EQ(dialog.Text(IDC_CURVERSION), "2.0.0.0");
        EXPECT_EQ(dialog.Text(IDC_SERVER), "服务器1号(默认)");
        EXPECT_EQ(dialog.Text(IDC_START), "开始更新");
        EXPECT_TRUE(dialog.Enabled(IDC_START));
        EXPECT_FALSE(dialog.Visible(IDC_STATUS));
        EXPECT_FALSE(dialog.Visible(IDC_PROGRESS));
        EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog)) << "the run did not end";
        return dialog;
    }
};

TEST_F(UpdaterRun, InstallsTheOfferedReleaseAndOpensTheSetupProgram)
{
    ServeRelease(releaseDirectory(), "2.1.0.0");

    const DialogProbe dialog = RunToTheEnd();
    EXPECT_EQ(dialog.Text(IDC_STATUS), "程序已经更新完成!(100%)");
    EXPECT_TRUE(dialog.Visible(IDC_STATUS));
    EXPECT_EQ(dialog.Text(IDC_START), "升级完成");
    EXPECT_FALSE(dialog.Enabled(IDC_START));
    EXPECT_EQ(dialog.Text(IDC_CLOSE), "关闭");
    // Set to 100 after the last file, which the range 0 to 99 shows as full.
    EXPECT_TRUE(dialog.Visible(IDC_PROGRESS));
    EXPECT_EQ(dialog.ProgressPosition(IDC_PROGRESS), 99);

    for (const char* name : {"TAVROSetUp.exe", "TAVROPlayer.dat"}) {
        ASSERT_TRUE(testsupport::Exists(Installed(name))) << name;
        EXPECT_TRUE(ReadFile(Installed(name)) == ReadFile(releaseDirectory() + "\\" + name)) << name;
    }
    EXPECT_EQ(RecordedVersion(), "2.1.0.0");
    // The setup program runs in the install directory and leaves its mark.
    EXPECT_TRUE(WaitForInstalled("TAVROSetUp.ran"));

    e2e::SaveScreenshot(dialog, e2e::WindowsPath(TAVRO_E2E_SCREENSHOT_DIR) + "\\update-done.png");
    EXPECT_TRUE(CloseProgram(dialog));
}

// Whatever goes wrong, nothing is installed and the record keeps the
// version it was seeded with.
TEST_F(UpdaterRun, EndsWithoutInstallingWhenThereIsNothingToInstall)
{
    const struct {
        const char* name;
        std::function<void()> serve;
        const char* status;  // the status line at the end
        const char* startCaption;
    } outcomes[] = {
        {"the endpoint answers 404", [&] { server.Route(testsupport::kEndpointPath, Reply::Body("Not Found", 404)); },
         "更新失败,请检测网络是否正常!", "更新失败"},
        // The list's second file, after the first has arrived.
        {"a listed file answers 404",
         [&] {
             const release_server::Release release = ServeRelease(releaseDirectory(), "2.1.0.0");
             server.Route(release_server::FilePath(release, "TAVROSetUp.exe"), Reply::Body("Not Found", 404));
         },
         "更新失败,请检测网络是否正常!", "更新失败"},
        {"the installed version is offered", [&] { ReplyVersion("TAVRO#2.0.0.0#http://127.0.0.1/none.ini#"); },
         "您的程序已经是最新最新版本，不需要更新!", "无需更新"},
    };
    for (const auto& row : outcomes) {
        SCOPED_TRACE(row.name);
        NewInstallation();
        row.serve();

        const DialogProbe dialog = RunToTheEnd();
        EXPECT_EQ(dialog.Text(IDC_STATUS), row.status);
        EXPECT_TRUE(dialog.Visible(IDC_STATUS));
        EXPECT_EQ(dialog.Text(IDC_START), row.startCaption);
        EXPECT_FALSE(dialog.Enabled(IDC_START));
        EXPECT_EQ(dialog.Text(IDC_CLOSE), "关闭");
        EXPECT_FALSE(dialog.Visible(IDC_PROGRESS));
        EXPECT_EQ(InstalledNames(), std::vector<std::string>{});
        EXPECT_EQ(RecordedVersion(), "2.0.0.0");
        EXPECT_TRUE(CloseProgram(dialog));
    }
}

// Where support finds out what went wrong: the run's log, in the temporary
// directory, with Windows paths as they are written.
TEST_F(UpdaterRun, LeavesTheRunsLogInTheTemporaryDirectory)
{
    const release_server::Release release = ServeRelease(releaseDirectory(), "2.1.0.0");
    const std::string setupUrl = server.Url(release_server::FilePath(release, "TAVROSetUp.exe"));
    server.Route(release_server::FilePath(release, "TAVROSetUp.exe"), Reply::Body("Not Found", 404));

    const DialogProbe dialog = RunToTheEnd();
    EXPECT_TRUE(CloseProgram(dialog));
    const std::string log = RunLog();
    for (const std::string& expected :
         {", temporary directory \"" + TemporaryDirectory() + "\", installed version \"2.0.0.0\"\r\n",
          "\r\nGET \"" + setupUrl + "\": status 404, 0 bytes, ",
          std::string("\r\nend: failed: the file \"TAVROSetUp.exe\" did not arrive (after ")})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\nnot in:\n" << log;
}

}  // namespace
