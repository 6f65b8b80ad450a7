#include "TransferRequest.h"

#include <cstdlib>
#include <cstring>

HINTERNET OpenTransferRequest(HINTERNET session, const CString& url)
{
    char headers[16];
    std::memcpy(headers, "Accept: */*\r\n\r\n", 16);
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
    HINTERNET request =
        InternetOpenUrlA(session, url, headers, static_cast<DWORD>(std::strlen(headers)), flags, 0);
    if (request == NULL)
        return NULL;

    // Only http and https URLs open, and those always carry a status; a
    // status that cannot be read is taken as a failure rather than guessed.
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, NULL) ||
        status >= 400) {
        InternetCloseHandle(request);
        return NULL;
    }
    return request;
}

bool IsWholeBody(HINTERNET request, unsigned long long received)
{
    char text[32] = {};
    DWORD length = sizeof text;
    if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &length, NULL))
        return true;
    char* end = nullptr;
    const unsigned long long announced = std::strtoull(text, &end, 10);
    return end != text && announced == received;
}
