#include "PlatformTesting.h"
#include "win32_api.h"

// Set on no handle, the time-outs become WinInet's defaults for the sessions
// the process opens afterwards. Wine's WinInet passes on only the connect
// time-out to the requests of InternetOpenUrl, not the receive time-out.
void platform_testing::SetTransferTimeouts(DWORD connectMs, DWORD receiveMs)
{
    InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
    InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs);
}
