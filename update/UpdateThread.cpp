#include "UpdateThread.h"

#include "UpdateRun.h"
#include "VersionCheck.h"

UINT UpdateThreadProc(LPVOID)
{
    UpdateRun run;
    run.dialog = static_cast<CTAVROUpdateDlg*>(AfxGetApp()->GetMainWnd());
    CheckForUpdate(run);
    AfxEndThread(0, TRUE);
}
