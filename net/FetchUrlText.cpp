#include "HttpTransfer.h"
#include "TransferRequest.h"

#include <cstring>
#include <vector>

CString FetchUrlText(CString url)
{
    const CString failure = "Error";
    CString text;

    HINTERNET session = OpenInternetSession();
    if (session == NULL)
        return failure;
    HINTERNET request = OpenTransferRequest(session, url);
    if (request == NULL) {
        InternetCloseHandle(session);
        return failure;
    }

    std::vector<char> buffer(kTransferBufferSize, '\0');
    unsigned long long received = 0;
    for (;;) {
        DWORD count = 0;
        if (!InternetReadFile(request, buffer.data(), kTransferReadSize, &count)) {
            InternetCloseHandle(request);
            InternetCloseHandle(session);
            return failure;
        }
        if (count == 0)
            break;
        received += count;
        // Each chunk is taken as text: a NUL ends its contribution.
        const void* nul = std::memchr(buffer.data(), '\0', count);
        int length = nul ? static_cast<int>(static_cast<const char*>(nul) - buffer.data()) : static_cast<int>(count);
        text += CString(buffer.data(), length);
    }
    const bool whole = IsWholeBody(request, received);
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return whole ? text : failure;
}
