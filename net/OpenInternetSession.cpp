#include "HttpTransfer.h"

#include <cstdint>
#include <cstdio>

HINTERNET OpenInternetSession()
{
    DWORD connection = 0;
    // Only the proxy bit matters; a transfer is tried even when the probe
    // reports no connection.
    InternetGetConnectedState(&connection, 0);

    char agent[64] = {};
    // The counter printed as a signed 32-bit number: its upper half shows
    // as negative.
    std::snprintf(agent, sizeof agent, "Agent%ld", static_cast<long>(static_cast<int32_t>(timeGetTime())));

    // Through a proxy the system's configuration applies in full, its
    // automatic-configuration script included; otherwise without the script.
    DWORD accessType = (connection & INTERNET_CONNECTION_PROXY) ? INTERNET_OPEN_TYPE_PRECONFIG
                                                                : INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY;
    HINTERNET session = InternetOpenA(agent, accessType, NULL, NULL, 0);
    // A server may encode a body it was not asked to: the platform decodes
    // gzip and deflate rather than hand over the encoded bytes.
    BOOL decode = TRUE;
    if (session != NULL)
        InternetSetOptionA(session, INTERNET_OPTION_HTTP_DECODING, &decode, sizeof decode);
    return session;
}
