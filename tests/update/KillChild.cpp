// The program as the kill tests start it, again and again: "start" opens the
// dialog, prints the installed version it shows and closes it; "run" also
// clicks Start and, once the worker has ended, prints the status line. Both
// are GBK bytes, one line each. A process killed on the way prints nothing.
#include <cstdio>
#include <cstring>

#include "PlatformTesting.h"
#include "TAVROUpdate.h"
#include "UiThreadRunner.h"
#include "WindowInspection.h"
#include "WindowSystem.h"
#include "resource.h"

int main(int argc, char** argv)
{
    const bool run = argc > 1 && std::strcmp(argv[1], "run") == 0;
    CString shown;
    {
        testsupport::UiThreadRunner ui([] { theApp.InitInstance(); });
        HWND dialog = wcore::WaitForDialog(IDD_UPDATE_DIALOG, 10000);
        if (dialog == nullptr)
            return 2;
        shown = wcore::InspectControl(dialog, run ? IDC_STATUS : IDC_CURVERSION).text;
        if (run) {
            wcore::Click(dialog, IDC_START);
            wsys::Send(dialog, WM_USER, 0, 0);  // behind the click: the worker runs
            if (!platform_testing::WaitForThreadsToEnd(60000))
                return 3;
            shown = wcore::InspectControl(dialog, IDC_STATUS).text;
        }
        wcore::PressKey(dialog, wcore::Key::Escape);
    }
    std::printf("%s\n", shown.GetString());
    return 0;
}
