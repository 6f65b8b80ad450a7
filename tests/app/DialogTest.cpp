// The main dialog's handlers and states, through the headless windows.
#include <gtest/gtest.h>

#include <thread>

#include "PlatformTesting.h"
#include "RunFixture.h"
#include "TAVROUpdate.h"
#include "TempDir.h"
#include "UiThreadRunner.h"
#include "WindowInspection.h"
#include "WindowSystem.h"
#include "resource.h"

namespace {

using testsupport::ReadFile;

constexpr DWORD kWait = 10000;

// The application's dialog on its own user-interface thread, from
// InitInstance to its return.
class DialogTest : public testsupport::RunFixture {
protected:
    void show()
    {
        ui_ = std::make_unique<testsupport::UiThreadRunner>([this] { initInstanceResult_ = theApp.InitInstance(); });
        dialog = wcore::WaitForDialog(IDD_UPDATE_DIALOG, kWait);
        ASSERT_NE(dialog, nullptr);
    }
    // Waits for everything queued for the user-interface thread so far.
    void settle() const { wsys::Send(dialog, WM_USER, 0, 0); }
    bool ended()
    {
        ui_->join();
        return !wcore::DialogExists(dialog) && initInstanceResult_ == FALSE;
    }
    void TearDown() override
    {
        if (wcore::DialogExists(dialog))
            wcore::PressKey(dialog, wcore::Key::Escape);
        if (ui_)
            ui_->join();
    }

    HWND dialog = nullptr;

private:
    std::unique_ptr<testsupport::UiThreadRunner> ui_;
    BOOL initInstanceResult_ = TRUE;
};

TEST_F(DialogTest, OpensIdleWithTheInstalledVersionAndTheAboutItem)
{
    testsupport::WriteFile(record, "[Version]\r\nVer=3.1.0.2\r\n");
    show();
    EXPECT_EQ(wcore::InspectControl(dialog, IDC_CURVERSION).text, "3.1.0.2");
    EXPECT_EQ(wcore::InspectControl(dialog, IDC_SERVER).text, "\xB7\xFE\xCE\xF1\xC6\xF7" "1\xBA\xC5(\xC4\xAC\xC8\xCF)");
    EXPECT_FALSE(wcore::InspectControl(dialog, IDC_STATUS).visible);
    EXPECT_FALSE(wcore::InspectControl(dialog, IDC_PROGRESS).visible);
    EXPECT_TRUE(wcore::InspectControl(dialog, IDC_START).enabled);
    EXPECT_TRUE(wcore::InspectControl(dialog, IDC_CLOSE).enabled);
    EXPECT_TRUE(wcore::InspectControl(dialog, IDC_START).hasFocus);
    const wcore::WindowState window = wcore::InspectControl(dialog, 0);
    EXPECT_NE(window.bigIcon, nullptr);
    EXPECT_EQ(window.bigIcon, window.smallIcon);

    const std::vector<wcore::MenuItem> menu = wcore::SystemMenu(dialog);
    ASSERT_GE(menu.size(), 2u);
    EXPECT_TRUE(menu[menu.size() - 2].flags & MF_SEPARATOR);
    EXPECT_EQ(menu.back().id, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_FALSE(menu.back().text.IsEmpty());
    EXPECT_EQ(ReadFile(record), "[Version]\r\nVer=3.1.0.2\r\n");  // an updated record is not seeded
}

TEST_F(DialogTest, CloseWhileIdleEndsTheProgramWithOnlyTheSeededRecord)
{
    show();
    wcore::Click(dialog, IDC_CLOSE);
    EXPECT_TRUE(ended());
    EXPECT_EQ(ReadFile(record), "[Version]\r\nVer=2.0.0.0\r\nAuthor=TAVRO\r\n");
}

TEST_F(DialogTest, EnterAndEscEndTheDialogInAnyState)
{
    for (wcore::Key key : {wcore::Key::Escape, wcore::Key::Enter}) {
        ReplyVersion("Error");
        show();
        wcore::Click(dialog, IDC_START);
        settle();
        platform_testing::WaitForThreadsToEnd(kWait);
        // Start has gone disabled, so Enter is the dialog's OK.
        wcore::PressKey(dialog, key);
        EXPECT_TRUE(ended());
    }
}

TEST_F(DialogTest, SystemCommandsOfTheAboutRangeOpenTheAboutBox)
{
    show();
    for (UINT command : {0x0010u, 0x0013u, 0x001Fu}) {
        SCOPED_TRACE(command);
        wcore::PostToDialog(dialog, WM_SYSCOMMAND, command, 0);
        HWND about = wcore::WaitForDialog(IDD_ABOUTBOX, kWait);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(wcore::OwnerOf(about), dialog);
        wcore::PressKey(about, wcore::Key::Enter);  // its OK button
        settle();
        EXPECT_FALSE(wcore::DialogExists(about));
    }
}

TEST_F(DialogTest, OtherSystemCommandsGetTheDefaultProcessing)
{
    show();
    wcore::PostToDialog(dialog, WM_SYSCOMMAND, 0x0020, 0);
    wcore::ChooseSystemCommand(dialog, SC_MINIMIZE);
    settle();
    EXPECT_EQ(wcore::FindDialog(IDD_ABOUTBOX), nullptr);
    EXPECT_TRUE(wcore::InspectControl(dialog, 0).iconic);
    wcore::ChooseSystemCommand(dialog, SC_CLOSE);
    EXPECT_TRUE(ended());
}

TEST_F(DialogTest, TheAboutBoxKeepsTheWorkersChangesComing)
{
    server.Route("/index.asp", httpfixture::Reply::Stall("", std::chrono::milliseconds(300)));
    show();
    wcore::ChooseSystemCommand(dialog, IDM_ABOUTBOX);
    HWND about = wcore::WaitForDialog(IDD_ABOUTBOX, kWait);
    wcore::Click(dialog, IDC_START);  // the main dialog takes no input behind the About box
    settle();
    EXPECT_TRUE(wcore::InspectControl(dialog, IDC_START).enabled);
    wcore::PressKey(about, wcore::Key::Escape);
    settle();
    ReplyVersion("Error");
    wcore::Click(dialog, IDC_START);
    settle();
    wcore::ChooseSystemCommand(dialog, IDM_ABOUTBOX);
    about = wcore::WaitForDialog(IDD_ABOUTBOX, kWait);
    ASSERT_TRUE(platform_testing::WaitForThreadsToEnd(kWait));
    // The worker ended the run while the About box was up.
    EXPECT_FALSE(wcore::InspectControl(dialog, IDC_PROGRESS).visible);
    wcore::PressKey(about, wcore::Key::Escape);
}

TEST_F(DialogTest, PaintingWhileMinimisedCentresTheIcon)
{
    struct Case {
        int width, height;
        long x, y;
    };
    // (30 - 32 + 1) / 2 truncates toward zero: 0, not -1.
    const Case cases[] = {{30, 30, 0, 0}, {100, 60, 34, 14}, {32, 32, 0, 0}};
    show();
    wcore::ChooseSystemCommand(dialog, SC_MINIMIZE);
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        wcore::SetClientSize(dialog, row.width, row.height);
        wcore::Repaint(dialog);
        settle();
        const std::vector<wcore::Change> changes = wcore::History(dialog, 0);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back().property, wcore::Property::IconDrawn);
        EXPECT_EQ(changes.back().value, row.x);
        EXPECT_EQ(changes.back().value2, row.y);
    }
}

TEST_F(DialogTest, WithoutAWorkerTheRunEndsInTheFailedState)
{
    show();
    platform_testing::FailNextThreadStart();
    wcore::Click(dialog, IDC_START);
    settle();
    EXPECT_EQ(wcore::InspectControl(dialog, IDC_START).text, "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC");  // 更新失败
    EXPECT_FALSE(wcore::InspectControl(dialog, IDC_START).enabled);
    EXPECT_TRUE(wcore::InspectControl(dialog, IDC_CLOSE).enabled);
    EXPECT_FALSE(wcore::InspectControl(dialog, IDC_PROGRESS).visible);
}

TEST_F(DialogTest, AfterAnEndStateOnlyTheButtonOrTheKeyboardEndsTheProgram)
{
    ReplyVersion("A#1.0#u#");
    show();
    wcore::Click(dialog, IDC_START);
    settle();
    ASSERT_TRUE(platform_testing::WaitForThreadsToEnd(kWait));
    wcore::Click(dialog, IDC_START);
    wcore::ChooseSystemCommand(dialog, SC_CLOSE);  // grayed since Start
    settle();
    EXPECT_TRUE(wcore::DialogExists(dialog));
    wcore::Click(dialog, IDC_CLOSE);
    EXPECT_TRUE(ended());
}

// Closing while the run downloads abandons it: the program ends (here: the
// test goes on as the ending program's last steps would) and nothing is
// installed, though the downloads still finish behind the dialog's back.
TEST_F(DialogTest, ClosingDuringTheDownloadsInstallsNothing)
{
    ServeRelease("2.0.1.0", {{"a.dll", "new a"}});
    server.Route("/files/a.dll", httpfixture::Reply::Stall("new ", std::chrono::milliseconds(1500)));
    show();
    wcore::Click(dialog, IDC_START);
    settle();
    wcore::PressKey(dialog, wcore::Key::Escape);
    EXPECT_TRUE(ended());
    theApp.BeginEnding();  // what the framework does once InitInstance has returned
    ASSERT_TRUE(platform_testing::WaitForThreadsToEnd(kWait));
    EXPECT_TRUE(InstalledNames().empty());
    EXPECT_EQ(ReadFile(record), "[Version]\r\nVer=2.0.0.0\r\nAuthor=TAVRO\r\n");
}

}  // namespace
