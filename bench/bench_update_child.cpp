// One whole update run of the program, for bench_whole_run: the dialog on a
// user-interface thread, a click on Start, and the worker until it ends.
// Prints "seconds=S done=0|1", S the time from the click to the worker's end.
#include <chrono>
#include <cstdio>

#include "PlatformTesting.h"
#include "TAVROUpdate.h"
#include "UiThreadRunner.h"
#include "WindowInspection.h"
#include "WindowSystem.h"
#include "resource.h"

int main()
{
    bool done = false;
    double seconds = 0;
    {
        testsupport::UiThreadRunner ui([] { theApp.InitInstance(); });
        HWND dialog = wcore::WaitForDialog(IDD_UPDATE_DIALOG, 10000);
        if (dialog == nullptr)
            return 2;
        const auto start = std::chrono::steady_clock::now();
        wcore::Click(dialog, IDC_START);
        wsys::Send(dialog, WM_USER, 0, 0);  // behind the click: the worker runs
        platform_testing::WaitForThreadsToEnd(600000);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The done state's caption of Start.
        done = wcore::InspectControl(dialog, IDC_START).text == "\xC9\xFD\xBC\xB6\xCD\xEA\xB3\xC9";
        wcore::PressKey(dialog, wcore::Key::Escape);
    }
    std::printf("seconds=%.3f done=%d\n", seconds, done ? 1 : 0);
    return done ? 0 : 1;
}
