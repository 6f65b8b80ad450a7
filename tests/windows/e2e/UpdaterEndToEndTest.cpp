// TAVROUpdate.exe from the outside, as a user runs it: started in a fresh
// install directory, its dialog read and clicked through the window system,
// its results looked for in the file system and the version record.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DialogProbe.h"
#include "E2eSetting.h"
#include "LoopbackEndpoint.h"
#include "TempDir.h"
#include "UpdaterProcess.h"
#include "resource.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::wstring kTitle = L"TAVRO \x5728\x7EBF\x5347\x7EA7";  // TAVRO 在线升级
constexpr DWORD kDialogTimeoutMs = 30000;
constexpr DWORD kRunTimeoutMs = 60000;

std::string versionRecord()
{
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    return std::string(directory) + "\\TAVROUpdate.ini";
}

std::string recordedVersion()
{
    char version[MAX_PATH] = {};
    GetPrivateProfileStringA("Version", "Ver", "<none>", version, MAX_PATH, versionRecord().c_str());
    return version;
}

std::string endpointUrl(const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(testsupport::kEndpointPort) + path;
}

// One start of the program on a machine that has never run it.
class UpdaterRun : public testing::Test {
protected:
    void SetUp() override { DeleteFileA(versionRecord().c_str()); }

    // Starts the program, checks the idle dialog and clicks Start; returns
    // the dialog once the run has ended.
    e2e::DialogProbe RunToTheEnd()
    {
        updater_ = std::make_unique<e2e::UpdaterProcess>(e2e::UpdaterProgram(), install_.path().string());
        HWND dialog = updater_->WaitForDialog(kTitle, kDialogTimeoutMs);
        if (dialog == nullptr)
            throw std::runtime_error("the dialog did not come up");
        e2e::DialogProbe probe(dialog);
        EXPECT_EQ(probe.Text(IDC_CURVERSION), "2.0.0.0");
        EXPECT_EQ(probe.Text(IDC_SERVER), "服务器1号(默认)");
        EXPECT_EQ(probe.Text(IDC_START), "开始更新");
        EXPECT_TRUE(probe.Enabled(IDC_START));
        EXPECT_FALSE(probe.Visible(IDC_STATUS));
        EXPECT_FALSE(probe.Visible(IDC_PROGRESS));

        probe.Click(IDC_START);
        // Close is disabled from the click until the run ends.
        const DWORD start = GetTickCount();
        while (!probe.Enabled(IDC_CLOSE) && GetTickCount() - start < kRunTimeoutMs)
            Sleep(100);
        return probe;
    }

    // Close ends the program, with status 0.
    void CloseAndExpectTheEnd(const e2e::DialogProbe& probe)
    {
        probe.Click(IDC_CLOSE);
        DWORD exitCode = 1;
        ASSERT_TRUE(updater_->WaitForExit(kDialogTimeoutMs, &exitCode));
        EXPECT_EQ(exitCode, 0u);
    }

    bool installed(const std::string& name) const { return fs::exists(install_.path() / name); }

    testsupport::TempDir install_;
    std::unique_ptr<e2e::UpdaterProcess> updater_;
};

// The release server's release: TAVROSetUp.exe and TAVROPlayer.dat, 2.1.0.0.
TEST_F(UpdaterRun, InstallsTheOfferedReleaseAndOpensTheSetupProgram)
{
    const e2e::DialogProbe probe = RunToTheEnd();

    EXPECT_EQ(probe.Text(IDC_STATUS), "程序已经更新完成!(100%)");
    EXPECT_TRUE(probe.Visible(IDC_STATUS));
    EXPECT_EQ(probe.Text(IDC_START), "升级完成");
    EXPECT_FALSE(probe.Enabled(IDC_START));
    EXPECT_EQ(probe.Text(IDC_CLOSE), "关闭");
    // Set to 100 after the last file, which the range 0 to 99 shows as full.
    EXPECT_TRUE(probe.Visible(IDC_PROGRESS));
    EXPECT_EQ(probe.ProgressPosition(IDC_PROGRESS), 99);

    for (const char* name : {"TAVROSetUp.exe", "TAVROPlayer.dat"}) {
        ASSERT_TRUE(installed(name)) << name;
        EXPECT_TRUE(ReadFile(install_ / name) == ReadFile(e2e::ReleaseDirectory() + "\\" + name)) << name;
    }
    EXPECT_EQ(recordedVersion(), "2.1.0.0");

    // The setup program runs in the install directory and leaves its mark.
    const DWORD start = GetTickCount();
    while (!installed("TAVROSetUp.ran") && GetTickCount() - start < kRunTimeoutMs)
        Sleep(100);
    EXPECT_TRUE(installed("TAVROSetUp.ran"));

    e2e::TakeScreenshot();
    CloseAndExpectTheEnd(probe);
}

struct Outcome {
    const char* name;
    const char* reply;   // index.asp; nullptr: none, the server answers 404
    const char* status;  // the status line at the end
    const char* startCaption;
};

// A plain server on the endpoint's port, serving a directory that each case
// fills: whatever goes wrong, nothing is installed and the record keeps the
// version it was seeded with.
TEST_F(UpdaterRun, EndsWithoutInstallingWhenThereIsNothingToInstall)
{
    const std::string served = e2e::ServedDirectory();
    ASSERT_FALSE(served.empty()) << "TAVRO_E2E_SERVED_DIR names no directory";
    const std::string offer = "TAVRO#2.1.0.0#" + endpointUrl("/list.ini") + "#";
    WriteFile(served + "\\list.ini", "[Version]\r\nMaxF=2\r\nf1=" + endpointUrl("/TAVROSetUp.exe") +
                                         "\r\nf2=" + endpointUrl("/missing.dat") + "\r\nVer=2.1.0.0\r\n");
    WriteFile(served + "\\TAVROSetUp.exe", ReadFile(e2e::ReleaseDirectory() + "\\TAVROSetUp.exe"));

    const Outcome outcomes[] = {
        {"the endpoint answers 404", nullptr, "更新失败,请检测网络是否正常!", "更新失败"},
        {"a listed file answers 404", offer.c_str(), "更新失败,请检测网络是否正常!", "更新失败"},
        {"the installed version is offered", "TAVRO#2.0.0.0#http://127.0.0.1/none.ini#",
         "您的程序已经是最新最新版本，不需要更新!", "无需更新"},
    };
    for (const Outcome& row : outcomes) {
        SCOPED_TRACE(row.name);
        DeleteFileA(versionRecord().c_str());
        DeleteFileA((served + "\\index.asp").c_str());
        if (row.reply != nullptr)
            WriteFile(served + "\\index.asp", row.reply);

        const e2e::DialogProbe probe = RunToTheEnd();
        EXPECT_EQ(probe.Text(IDC_STATUS), row.status);
        EXPECT_TRUE(probe.Visible(IDC_STATUS));
        EXPECT_EQ(probe.Text(IDC_START), row.startCaption);
        EXPECT_FALSE(probe.Enabled(IDC_START));
        EXPECT_EQ(probe.Text(IDC_CLOSE), "关闭");
        EXPECT_FALSE(probe.Visible(IDC_PROGRESS));
        EXPECT_FALSE(installed("TAVROSetUp.exe"));
        EXPECT_EQ(recordedVersion(), "2.0.0.0");
        CloseAndExpectTheEnd(probe);
    }
}

}  // namespace
