// The program's entry on Linux: the framework's, as WinMain is on Windows.
#include <cstdio>
#include <cstdlib>

#include "CWinApp.h"

int main()
{
    const int status = AfxWinMain();
    // A worker that still runs ends with the process, as on Windows: no
    // static destructor runs while it may still use what they destroy.
    std::fflush(nullptr);
    std::_Exit(status);
}
