#include "TAVROUpdate.h"

#include "InstallRecovery.h"
#include "RunPaths.h"
#include "TAVROUpdateDlg.h"
#include "resource.h"

// Help goes to the framework's. The program ships no help file, so that
// handler has nothing to open and does nothing.
BEGIN_MESSAGE_MAP(CTAVROUpdateApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CTAVROUpdateApp theApp;

CTAVROUpdateApp::CTAVROUpdateApp() = default;
CTAVROUpdateApp::~CTAVROUpdateApp() = default;

BOOL CTAVROUpdateApp::InitInstance()
{
    AfxEnableControlContainer();
    // Before the dialog reads the record: an installation the end of an
    // earlier process cut off is finished or undone first.
    RecoverInterruptedInstallation(InstallDirectory());
    dialog_ = std::make_unique<CTAVROUpdateDlg>();
    // The worker finds the dialog as the main window, so it is made the main
    // window before it is shown.
    m_pMainWnd = dialog_.get();
    dialog_->DoModal();
    return FALSE;
}
