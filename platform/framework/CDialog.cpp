#include "CDialog.h"

#include "CWinApp.h"
#include "WindowSystem.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal()
{
    CWnd* owner = m_pParentWnd;
    CWinApp* app = AfxGetApp();
    if (owner == nullptr && app != nullptr && app->m_pMainWnd != this)
        owner = app->m_pMainWnd;
    HWND dialog = wsys::CreateDialogWindow(m_nIDHelp, owner != nullptr ? owner->GetSafeHwnd() : nullptr, this);
    if (dialog == nullptr)
        return -1;
    const INT_PTR result = wsys::RunModalLoop(dialog);
    // Unbind before the windows go, so that no other thread starts a call
    // on them from here on.
    releaseBoundControls();
    Detach();
    wsys::DestroyDialogWindow(dialog);
    return result;
}

void CDialog::EndDialog(int result) { wsys::EndModal(GetSafeHwnd(), result); }

void CDialog::GotoDlgCtrl(CWnd* control)
{
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->GetSafeHwnd()), TRUE);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::rememberBoundControl(CWnd* control)
{
    if (boundCount_ < static_cast<int>(sizeof boundControls_ / sizeof boundControls_[0]))
        boundControls_[boundCount_++] = control;
}

void CDialog::releaseBoundControls()
{
    for (int i = 0; i < boundCount_; ++i)
        boundControls_[i]->Detach();
    boundCount_ = 0;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (pDX->m_bSaveAndValidate || control.GetSafeHwnd() != nullptr)
        return;
    CDialog* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
    control.Attach(wsys::GetDlgItem(dialog->GetSafeHwnd(), id));
    dialog->rememberBoundControl(&control);
}
