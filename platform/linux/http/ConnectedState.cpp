// InternetGetConnectedState: Linux has no dial-up state to report, so the
// machine always counts as on a LAN; the proxy bit follows the proxy
// variables that libcurl itself honours.
#include "win32_api.h"

#include <cstdlib>

namespace {

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};

bool EnvironmentConfiguresProxy()
{
    for (const char* name : kProxyVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

}  // namespace

BOOL InternetGetConnectedState(LPDWORD flags, DWORD /*reserved*/)
{
    if (flags != nullptr)
        *flags = INTERNET_CONNECTION_LAN | (EnvironmentConfiguresProxy() ? INTERNET_CONNECTION_PROXY : 0);
    return TRUE;
}
