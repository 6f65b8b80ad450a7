#include "HttpTransfer.h"
#include "TransferRequest.h"

#include <cstring>

CString FetchUrlText(CString url, TransferReport* report)
{
    ReportedTransfer transfer(report);
    const CString failure = "Error";
    CString text;

    HINTERNET session = OpenInternetSession();
    if (session == NULL)
        return failure;
    HINTERNET request = OpenTransferRequest(session, url, transfer.report(), kAcceptGzip);
    if (request == NULL) {
        InternetCloseHandle(session);
        return failure;
    }

    const bool whole = ReadBody(request, kMaxTextBytes, [&text](const char* bytes, DWORD count) {
        // Each chunk is taken as text: a NUL ends its contribution.
        const void* nul = std::memchr(bytes, '\0', count);
        const int length = nul ? static_cast<int>(static_cast<const char*>(nul) - bytes) : static_cast<int>(count);
        text += CString(bytes, length);
        return true;
    }, transfer.report());
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return whole ? text : failure;
}
