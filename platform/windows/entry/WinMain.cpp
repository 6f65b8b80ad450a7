// The program's entry point.
#include "framework.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The progress bar's window class must exist before a dialog names it.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // Ends every thread with the process: a worker that still runs does not
    // outlive the dialog.
    ExitProcess(static_cast<UINT>(AfxWinMain()));
}
