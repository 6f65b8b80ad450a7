// The main dialog: shows the installed version, starts the update run and
// shows how it goes.
#pragma once

#include "framework.h"
#include "resource.h"

class CTAVROUpdateDlg : public CDialog {
public:
    explicit CTAVROUpdateDlg(CWnd* parent = nullptr);

    enum { IDD = IDD_UPDATE_DIALOG };

    // The worker's thread object; the dialog never waits for it or asks it
    // anything.
    CWinThread* m_pUpdateThread;
    CStatic m_status;
    CProgressCtrl m_progress;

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
