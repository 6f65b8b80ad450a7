// TAVROPlayer.exe while it plays: a program whose file is loaded, which
// Windows lets one rename but neither replace nor remove. It tells the test
// it is running and runs until ended, a minute at most.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HANDLE running = OpenEventA(EVENT_MODIFY_STATE, FALSE, "TAVROPlayerStandInRunning");
    if (running != nullptr)
        SetEvent(running);
    Sleep(60000);
    return 0;
}
