#include "TAVROUpdateDlg.h"

#include "AboutDlg.h"
#include "DialogTexts.h"
#include "UpdateThread.h"
#include "VersionRecord.h"

BEGIN_MESSAGE_MAP(CTAVROUpdateDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_CLOSE, &CTAVROUpdateDlg::OnBnClickedClose)
    ON_BN_CLICKED(IDC_START, &CTAVROUpdateDlg::OnBnClickedStart)
END_MESSAGE_MAP()

CTAVROUpdateDlg::CTAVROUpdateDlg(CWnd* parent)
    : CDialog(IDD, parent), m_pUpdateThread(nullptr), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME))
{
}

void CTAVROUpdateDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATUS, m_status);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CTAVROUpdateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString installedVersion = SeedVersionRecord();
    SetDlgItemText(IDC_SERVER, text::kServerName);
    SetDlgItemText(IDC_CURVERSION, installedVersion);

    CMenu* systemMenu = GetSystemMenu(FALSE);
    if (systemMenu != nullptr) {
        CString aboutItem;
        if (aboutItem.LoadString(IDS_ABOUTBOX) && !aboutItem.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutItem);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    GetDlgItem(IDC_STATUS)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_HIDE);
    return TRUE;
}

void CTAVROUpdateDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CTAVROUpdateDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    // Signed division truncates toward zero: a client narrower than the icon
    // by one pixel still draws at 0, not -1.
    const int x = (static_cast<int>(client.right - client.left) - iconWidth + 1) / 2;
    const int y = (static_cast<int>(client.bottom - client.top) - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CTAVROUpdateDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CTAVROUpdateDlg::OnOK() { CDialog::OnOK(); }

void CTAVROUpdateDlg::OnCancel() { CDialog::OnCancel(); }

void CTAVROUpdateDlg::OnBnClickedClose() { OnCancel(); }

void CTAVROUpdateDlg::OnBnClickedStart()
{
    GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    GetDlgItem(IDC_STATUS)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_START)->EnableWindow(FALSE);
    GetDlgItem(IDC_CLOSE)->EnableWindow(FALSE);
    SetDlgItemText(IDC_START, text::kRunningCaption);
    m_pUpdateThread = AfxBeginThread(UpdateThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
    // Without a worker nothing would ever end the running state.
    if (m_pUpdateThread == nullptr)
        ShowEnd(RunEnd::Failed);
}

void CTAVROUpdateDlg::SetStatus(const char* text) { m_status.SetWindowText(text); }

void CTAVROUpdateDlg::ShowProgressBar() { GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_SHOW); }

void CTAVROUpdateDlg::SetProgressRange(int lowest, int highest)
{
    m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lowest, highest));
}

void CTAVROUpdateDlg::SetProgressStep(int step) { m_progress.SendMessage(PBM_SETSTEP, step); }

void CTAVROUpdateDlg::SetProgressPosition(int position) { m_progress.SendMessage(PBM_SETPOS, position); }

void CTAVROUpdateDlg::StepProgress() { m_progress.SendMessage(PBM_STEPIT); }
