// libcurl's results as WinInet reports the same causes: the calling
// thread's GetLastError code, and for a cause WinInet has no code for,
// ERROR_INTERNET_EXTENDED_ERROR with libcurl's own text, which
// InternetGetLastResponseInfoA gives.
#pragma once

#include "win32_api.h"

#include <curl/curl.h>

#include <string>

namespace wininet {

// Records why a call failed, as GetLastError and InternetGetLastResponseInfoA
// then report it on this thread. `verifyResult` is the TLS library's verdict
// on the peer's certificate (CURLINFO_SSL_VERIFYRESULT), `osErrno` the
// system's error under the failure (CURLINFO_OS_ERRNO), `text` libcurl's
// message of it.
void ReportCurlFailure(CURLcode result, long verifyResult, long osErrno, const std::string& text);
// Records a cause of WinInet's own, such as a handle that is not live.
void ReportError(DWORD code);
// The text a failure reported with ERROR_INTERNET_EXTENDED_ERROR left.
const std::string& LastResponseInfo();

}  // namespace wininet
