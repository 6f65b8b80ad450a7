#include "UpdateThread.h"

#include "Installation.h"
#include "UpdateDownload.h"
#include "UpdateRun.h"
#include "VersionCheck.h"

UINT UpdateThreadProc(LPVOID)
{
    UpdateRun run;
    run.dialog = static_cast<CTAVROUpdateDlg*>(AfxGetApp()->GetMainWnd());
    if (CheckForUpdate(run) && DownloadUpdate(run))
        InstallUpdate(run);
    AfxEndThread(0, TRUE);
}
