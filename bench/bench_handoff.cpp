// bench_handoff: N synchronous hand-offs from a worker to the user-interface
// thread, each a progress-bar message as the run sends one per file step.
// Prints the time and the blocking waits (voluntary context switches, of
// both threads together) per hand-off. See README.md.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "framework.h"
#include "WindowInspection.h"
#include "resource.h"

namespace {

class BenchDialog : public CDialog {
public:
    BenchDialog() : CDialog(IDD_UPDATE_DIALOG) {}
};

long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_handoff [COUNT]\n");
        return 2;
    }
    BenchDialog dialog;
    std::thread ui([&] { dialog.DoModal(); });
    HWND window = wcore::WaitForDialog(IDD_UPDATE_DIALOG, 10000);
    if (window == nullptr)
        return 1;
    CWnd* bar = dialog.GetDlgItem(IDC_PROGRESS);

    const long switchesBefore = voluntarySwitches();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i)
        bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(i % 100));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long switches = voluntarySwitches() - switchesBefore;

    const bool arrived = wcore::InspectControl(window, IDC_PROGRESS).position == static_cast<int>((count - 1) % 100);
    wcore::PressKey(window, wcore::Key::Escape);
    ui.join();

    std::printf("%ld hand-offs: %.2f us each, %.1f ms per 1000 files (two each); %.2f blocking waits each%s\n",
                count, seconds * 1e6 / count, seconds * 1e3 / count * 2000, static_cast<double>(switches) / count,
                arrived ? "" : "; THE LAST POSITION DID NOT ARRIVE");
    return arrived ? 0 : 1;
}
