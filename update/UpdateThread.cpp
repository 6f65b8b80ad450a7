#include "UpdateThread.h"

#include "Installation.h"
#include "RunStart.h"
#include "UpdateDownload.h"
#include "UpdateRun.h"
#include "VersionCheck.h"

UINT UpdateThreadProc(LPVOID)
{
    UpdateRun run;
    // The main window is the dialog, which shows the run.
    run.display = dynamic_cast<RunDisplay*>(AfxGetApp()->GetMainWnd());
    if (run.display != nullptr) {
        StartRun(run);
        if (CheckForUpdate(run) && DownloadUpdate(run))
            InstallUpdate(run);
    }
    AfxEndThread(0, TRUE);
}
