// The main dialog: shows the installed version, starts the update run and
// shows how it goes, as the run's display.
#pragma once

#include "RunDisplay.h"
#include "framework.h"
#include "resource.h"

class CTAVROUpdateDlg : public CDialog, public RunDisplay {
public:
    explicit CTAVROUpdateDlg(CWnd* parent = nullptr);

    enum { IDD = IDD_UPDATE_DIALOG };

    // The worker's thread object; the dialog never waits for it or asks it
    // anything.
    CWinThread* m_pUpdateThread;
    CStatic m_status;
    CProgressCtrl m_progress;

    // The run's display, called from the worker: each call changes the
    // controls before it returns.
    void SetStatus(const char* text) override;
    void ShowProgressBar() override;
    void SetProgressRange(int lowest, int highest) override;
    void SetProgressStep(int step) override;
    void SetProgressPosition(int position) override;
    void StepProgress() override;
    void ShowEnd(RunEnd end) override;

protected:
    HICON m_hIcon;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedClose();
    void OnBnClickedStart();

    DECLARE_MESSAGE_MAP()
};
