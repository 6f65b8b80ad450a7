// The framework's windows over the headless backend: control operations,
// the progress bar, the hand-off from other threads, and what becomes of a
// call once the dialog is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "UiThread.h"
#include "UiThreadRunner.h"
#include "WindowInspection.h"
#include "framework.h"
#include "resource.h"

namespace {

constexpr DWORD kWait = 10000;

class CountingDialog : public CDialog {
public:
    CountingDialog() : CDialog(IDD_UPDATE_DIALOG) {}
    std::atomic<int> startClicks{0};
    std::atomic<int> closeClicks{0};
    CStatic m_status;
    CProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_STATUS, m_status);
        DDX_Control(pDX, IDC_PROGRESS, m_progress);
    }
    void OnStart() { ++startClicks; }
    void OnClose() { ++closeClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingDialog, CDialog)
    ON_BN_CLICKED(IDC_START, &CountingDialog::OnStart)
    ON_BN_CLICKED(IDC_CLOSE, &CountingDialog::OnClose)
END_MESSAGE_MAP()

// Shows a CountingDialog on its own user-interface thread; Esc ends it.
class ShownDialog {
public:
    ShownDialog() : ui_([this] { result = dialog.DoModal(); }) { handle = wcore::WaitForDialog(IDD_UPDATE_DIALOG, kWait); }
    ~ShownDialog()
    {
        if (wcore::DialogExists(handle))
            wcore::PressKey(handle, wcore::Key::Escape);
        ui_.join();
    }
    void end()
    {
        wcore::PressKey(handle, wcore::Key::Escape);
        ui_.join();
    }

    CountingDialog dialog;
    HWND handle = nullptr;
    INT_PTR result = 0;

private:
    testsupport::UiThreadRunner ui_;
};

// Runs `work` on a thread of its own and waits for it, as a worker would.
template <typename Work>
void onWorker(Work work)
{
    std::thread worker(work);
    worker.join();
}

// Returns once the user-interface thread has handled everything queued
// before: a worker's call waits behind the input queued ahead of it.
void syncWithUi(CountingDialog& dialog)
{
    onWorker([&] { dialog.m_progress.SendMessage(PBM_GETPOS); });
}

std::vector<long> positions(HWND dialog)
{
    std::vector<long> out;
    for (const wcore::Change& change : wcore::History(dialog, IDC_PROGRESS))
        if (change.property == wcore::Property::Position)
            out.push_back(change.value);
    return out;
}

TEST(Progress, StepsShowTheClampedAndWrappedPositions)
{
    wcore::KeepJournals();
    ShownDialog shown;
    ASSERT_NE(shown.handle, nullptr);
    onWorker([&] {
        CProgressCtrl& bar = shown.dialog.m_progress;
        bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 99));
        bar.SendMessage(PBM_SETSTEP, 1);
        bar.SendMessage(PBM_SETPOS, 0);
        for (int i = 0; i < 10; ++i)
            bar.SendMessage(PBM_STEPIT);
        bar.SendMessage(PBM_SETPOS, 100);  // above the range's top: shows as its top
        bar.SendMessage(PBM_STEPIT);       // past the top: starts over from the bottom
        bar.SendMessage(PBM_SETPOS, 70);
    });
    EXPECT_EQ(positions(shown.handle), (std::vector<long>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 99, 0, 70}));
    const wcore::WindowState bar = wcore::InspectControl(shown.handle, IDC_PROGRESS);
    EXPECT_EQ(bar.rangeLow, 0);
    EXPECT_EQ(bar.rangeHigh, 99);
    EXPECT_EQ(bar.step, 1);
}

TEST(HandOff, AWorkersChangeIsMadeWhenItsCallReturns)
{
    wcore::KeepJournals();
    ShownDialog shown;
    onWorker([&] {
        shown.dialog.m_status.SetWindowText("\xD5\xFD\xD4\xDA");
        EXPECT_EQ(wcore::InspectControl(shown.handle, IDC_STATUS).text, "\xD5\xFD\xD4\xDA");
        shown.dialog.GetDlgItem(IDC_START)->EnableWindow(FALSE);
        EXPECT_FALSE(wcore::InspectControl(shown.handle, IDC_START).enabled);
        shown.dialog.GetDlgItem(IDC_STATUS)->ShowWindow(SW_HIDE);
        EXPECT_FALSE(wcore::InspectControl(shown.handle, IDC_STATUS).visible);
        shown.dialog.SetDlgItemText(IDC_CLOSE, "x");
    });
    const std::vector<wcore::Change> journal = wcore::Journal(shown.handle);
    ASSERT_GE(journal.size(), 4u);
    const wcore::Change& last = journal.back();
    EXPECT_EQ(last.control, IDC_CLOSE);
    EXPECT_EQ(last.property, wcore::Property::Text);
    EXPECT_EQ(last.text, "x");
}

TEST(HandOff, CallsAfterTheDialogHasEndedDoNothing)
{
    CountingDialog dialog;
    HWND handle;
    {
        testsupport::UiThreadRunner ui([&] { dialog.DoModal(); });
        handle = wcore::WaitForDialog(IDD_UPDATE_DIALOG, kWait);
        wcore::PressKey(handle, wcore::Key::Escape);
    }
    // Neither waits on the ended loop nor reaches a window.
    onWorker([&] {
        dialog.m_status.SetWindowText("late");
        dialog.GetDlgItem(IDC_START)->ShowWindow(SW_SHOW);
        dialog.SetDlgItemText(IDC_START, "late");
        EXPECT_EQ(dialog.m_progress.SendMessage(PBM_SETPOS, 70), 0);
        EXPECT_EQ(dialog.GetSystemMenu(FALSE), nullptr);
    });
    EXPECT_FALSE(wcore::DialogExists(handle));
    EXPECT_EQ(dialog.m_status.GetSafeHwnd(), nullptr);
}

TEST(HandOff, ACallQueuedAsTheDialogEndsReturnsWithoutRunning)
{
    CountingDialog dialog;
    std::atomic<bool> ran{false};
    bool handedOver = true;
    std::thread worker;
    {
        testsupport::UiThreadRunner ui([&] { dialog.DoModal(); });
        HWND handle = wcore::WaitForDialog(IDD_UPDATE_DIALOG, kWait);
        ASSERT_NE(handle, nullptr);
        // A handler busy on the user-interface thread while the worker's
        // call queues behind it, which then ends the dialog.
        wcore::Post([&] {
            worker = std::thread([&] { handedOver = wcore::Send([&] { ran = true; }); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            dialog.EndDialog(IDCANCEL);
        });
    }
    worker.join();
    EXPECT_FALSE(handedOver);
    EXPECT_FALSE(ran);
}

TEST(Input, ADisabledButtonDeliversNoClick)
{
    ShownDialog shown;
    wcore::Click(shown.handle, IDC_START);
    onWorker([&] { shown.dialog.GetDlgItem(IDC_START)->EnableWindow(FALSE); });
    wcore::Click(shown.handle, IDC_START);
    wcore::Click(shown.handle, IDC_CLOSE);
    syncWithUi(shown.dialog);
    shown.end();
    EXPECT_EQ(shown.dialog.startClicks, 1);
    EXPECT_EQ(shown.dialog.closeClicks, 1);
}

TEST(Input, TheFocusStartsOnTheFirstTabStopAndEnterClicksIt)
{
    ShownDialog shown;
    EXPECT_TRUE(wcore::InspectControl(shown.handle, IDC_START).hasFocus);
    wcore::PressKey(shown.handle, wcore::Key::Enter);
    wcore::PressKey(shown.handle, wcore::Key::Space);
    shown.end();
    EXPECT_EQ(shown.dialog.startClicks, 2);
    EXPECT_EQ(shown.result, IDCANCEL);
}

// A disabled control cannot keep the focus: it goes on to the next control
// that can take it, else to the dialog, where Enter is the dialog's OK.
TEST(Input, DisablingTheFocusedControlMovesTheFocusOn)
{
    ShownDialog shown;
    auto hasFocus = [&](int id) { return wcore::InspectControl(shown.handle, id).hasFocus; };
    onWorker([&] { shown.dialog.GetDlgItem(IDC_CLOSE)->EnableWindow(FALSE); });
    EXPECT_TRUE(hasFocus(IDC_START));  // not the focused one: the focus stays
    onWorker([&] { shown.dialog.GetDlgItem(IDC_CLOSE)->EnableWindow(TRUE); });

    onWorker([&] { shown.dialog.GetDlgItem(IDC_START)->EnableWindow(FALSE); });
    EXPECT_TRUE(hasFocus(IDC_CLOSE));
    wcore::PressKey(shown.handle, wcore::Key::Enter);
    onWorker([&] { shown.dialog.GetDlgItem(IDC_CLOSE)->EnableWindow(FALSE); });
    EXPECT_FALSE(hasFocus(IDC_START));
    EXPECT_FALSE(hasFocus(IDC_CLOSE));
    EXPECT_TRUE(hasFocus(0));

    onWorker([&] {
        shown.dialog.GetDlgItem(IDC_CLOSE)->EnableWindow(TRUE);
        shown.dialog.GotoDlgCtrl(shown.dialog.GetDlgItem(IDC_CLOSE));
    });
    EXPECT_TRUE(hasFocus(IDC_CLOSE));
    onWorker([&] { shown.dialog.GetDlgItem(IDC_CLOSE)->EnableWindow(FALSE); });
    wcore::PressKey(shown.handle, wcore::Key::Enter);
    shown.end();
    EXPECT_EQ(shown.dialog.startClicks, 0);
    EXPECT_EQ(shown.dialog.closeClicks, 1);
    EXPECT_EQ(shown.result, IDOK);
}

TEST(SystemMenu, AGrayedCloseIgnoresTheTitleBarButton)
{
    ShownDialog shown;
    onWorker([&] { shown.dialog.GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); });
    wcore::ChooseSystemCommand(shown.handle, SC_CLOSE);
    syncWithUi(shown.dialog);
    EXPECT_TRUE(wcore::DialogExists(shown.handle));
    onWorker([&] { shown.dialog.GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED); });
    wcore::ChooseSystemCommand(shown.handle, SC_CLOSE);
    shown.end();  // its Esc comes after the Close and finds the dialog gone
    EXPECT_EQ(shown.result, IDCANCEL);
}

}  // namespace
