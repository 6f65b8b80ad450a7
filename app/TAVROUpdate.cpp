#include "TAVROUpdate.h"

#include "TAVROUpdateDlg.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CTAVROUpdateApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CTAVROUpdateApp theApp;

CTAVROUpdateApp::CTAVROUpdateApp() = default;

BOOL CTAVROUpdateApp::InitInstance()
{
    AfxEnableControlContainer();
    {
        // The worker finds the dialog as the main window, so it is made the
        // main window before it is shown.
        CTAVROUpdateDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
