// The WinInet calls the updater makes, over UrlRequest.
//
// Cache flags: there is no local cache here, so INTERNET_FLAG_RELOAD and
// INTERNET_FLAG_NO_CACHE_WRITE hold by construction. What remains is what
// WinInet puts on the wire: for INTERNET_FLAG_PRAGMA_NOCACHE, and for
// INTERNET_FLAG_RELOAD as well, a no-cache request header so that caches on
// the way pass the request to the origin server. We send it as
// "Pragma: no-cache", the form every HTTP/1.0 and HTTP/1.1 cache honours.
//
// Redirects are followed unless INTERNET_FLAG_NO_AUTO_REDIRECT; bodies in
// gzip or deflate are decoded once INTERNET_OPTION_HTTP_DECODING is set on
// the session; a failed call leaves its cause for GetLastError, in
// WinInet's codes (InternetErrors.h).
//
// Proxies: both preconfigured access types take the proxies of the
// environment (http_proxy, https_proxy, all_proxy, no_proxy). There is no
// automatic-configuration script on Linux, so "without the script" is the
// same configuration.
#include "HandleTable.h"
#include "InternetErrors.h"
#include "UrlRequest.h"
#include "win32_api.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using wininet::RequestSettings;
using wininet::UrlRequest;

struct InternetSession : wininet::InternetHandle {
    std::string agent;
    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    bool decode = false;  // INTERNET_OPTION_HTTP_DECODING
};

// Fails a call as WinInet does, GetLastError giving `code`.
BOOL Failed(DWORD code)
{
    wininet::ReportError(code);
    return FALSE;
}

// The CR LF separated header lines of WinInet's header block; a length of
// -1 means the block is zero-terminated. False for a line without a colon.
bool SplitHeaderBlock(LPCSTR block, DWORD length, std::vector<std::string>& lines)
{
    if (block == nullptr)
        return true;
    std::string text = length == static_cast<DWORD>(-1) ? std::string(block) : std::string(block, length);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty()) {
            if (line.find(':') == std::string::npos)
                return false;
            lines.push_back(line);
        }
        start = end + 1;
    }
    return true;
}

// The header line a query for one of the response's texts reads.
const char* FieldName(DWORD infoLevel)
{
    switch (infoLevel) {
    case HTTP_QUERY_LAST_MODIFIED:
        return "Last-Modified";
    case HTTP_QUERY_ETAG:
        return "ETag";
    default:
        return "Content-Range";
    }
}

}  // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR /*proxy*/, LPCSTR /*proxyBypass*/, DWORD /*flags*/)
{
    // A named proxy is not needed by the updater and not offered here.
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY &&
        accessType != INTERNET_OPEN_TYPE_DIRECT) {
        Failed(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto session = std::make_shared<InternetSession>();
    session->agent = agent != nullptr ? agent : "";
    session->accessType = accessType;
    return wininet::AddHandle(std::move(session));
}

HINTERNET InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                           UINT_PTR /*context*/)
{
    auto session = wininet::FindHandle<InternetSession>(internet);
    if (session == nullptr || url == nullptr) {
        Failed(session == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RequestSettings settings;
    settings.url = url;
    settings.agent = session->agent;
    settings.useProxy = session->accessType != INTERNET_OPEN_TYPE_DIRECT;
    settings.followRedirects = !(flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
    settings.decode = session->decode;
    if (!SplitHeaderBlock(headers, headersLength, settings.headers)) {
        Failed(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & (INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_RELOAD))
        settings.headers.push_back("Pragma: no-cache");

    // Only an absolute http or https URL is opened; libcurl would otherwise
    // guess a scheme for "host/path".
    CURLU* parsed = curl_url();
    char* scheme = nullptr;
    bool usable = parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                  (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
    curl_free(scheme);
    curl_url_cleanup(parsed);
    if (!usable) {
        Failed(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return nullptr;
    }

    std::unique_ptr<UrlRequest> request = UrlRequest::Open(settings);
    return request ? wininet::AddHandle(std::move(request)) : nullptr;
}

BOOL InternetQueryDataAvailable(HINTERNET handle, LPDWORD available, DWORD /*flags*/, DWORD_PTR /*context*/)
{
    auto request = wininet::FindHandle<UrlRequest>(handle);
    if (request == nullptr || available == nullptr)
        return Failed(request == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    size_t count = 0;
    bool ok = request->Available(count);
    *available = static_cast<DWORD>(count);
    return ok ? TRUE : FALSE;
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD toRead, LPDWORD read)
{
    auto request = wininet::FindHandle<UrlRequest>(handle);
    if (request == nullptr || read == nullptr || (buffer == nullptr && toRead > 0))
        return Failed(request == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    size_t count = 0;
    bool ok = request->Read(static_cast<char*>(buffer), toRead, count);
    *read = static_cast<DWORD>(count);
    return ok ? TRUE : FALSE;
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    return wininet::RemoveHandle(handle) ? TRUE : Failed(ERROR_INVALID_HANDLE);
}

// A header comes as the text the response sent. `index`, when given, picks
// one of several lines of the same name and then names the next one.
BOOL HttpQueryInfoA(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index)
{
    auto request = wininet::FindHandle<UrlRequest>(handle);
    if (request == nullptr || buffer == nullptr || bufferLength == nullptr)
        return Failed(request == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    const DWORD line = index != nullptr ? *index : 0;
    std::string text;
    switch (infoLevel & ~HTTP_QUERY_FLAG_NUMBER) {
    case HTTP_QUERY_STATUS_CODE:
        if (line > 0)
            return Failed(ERROR_HTTP_HEADER_NOT_FOUND);
        text = std::to_string(request->StatusCode());
        break;
    case HTTP_QUERY_CONTENT_LENGTH:
        if (const std::string* value = request->ContentLength(line))
            text = *value;
        else
            return Failed(ERROR_HTTP_HEADER_NOT_FOUND);
        break;
    case HTTP_QUERY_LAST_MODIFIED:
    case HTTP_QUERY_ETAG:
    case HTTP_QUERY_CONTENT_RANGE:
        if (const std::string* value = request->Field(FieldName(infoLevel & ~HTTP_QUERY_FLAG_NUMBER), line))
            text = *value;
        else
            return Failed(ERROR_HTTP_HEADER_NOT_FOUND);
        break;
    case HTTP_QUERY_CUSTOM:
        // The buffer holds the line's name, zero-terminated within it.
        if (std::memchr(buffer, '\0', *bufferLength) == nullptr)
            return Failed(ERROR_INVALID_PARAMETER);
        if (const std::string* value = request->Field(static_cast<const char*>(buffer), line))
            text = *value;
        else
            return Failed(ERROR_HTTP_HEADER_NOT_FOUND);
        break;
    default:
        return Failed(ERROR_INVALID_PARAMETER);
    }
    if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (*bufferLength < sizeof(DWORD))
            return Failed(ERROR_INSUFFICIENT_BUFFER);
        *static_cast<DWORD*>(buffer) = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
        *bufferLength = sizeof(DWORD);
    } else {
        // Too small: WinInet reports the size needed, the terminating zero included.
        if (*bufferLength < text.size() + 1) {
            *bufferLength = static_cast<DWORD>(text.size() + 1);
            return Failed(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        *bufferLength = static_cast<DWORD>(text.size());
    }
    if (index != nullptr)
        *index = line + 1;
    return TRUE;
}

// INTERNET_OPTION_URL alone: the URL the request's final response came
// from. Too small a buffer gets the size needed, the terminating zero
// included.
BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    auto request = wininet::FindHandle<UrlRequest>(handle);
    if (request == nullptr)
        return Failed(ERROR_INVALID_HANDLE);
    if (option != INTERNET_OPTION_URL || bufferLength == nullptr)
        return Failed(ERROR_INTERNET_INVALID_OPTION);
    const std::string url = request->EffectiveUrl();
    if (buffer == nullptr || *bufferLength < url.size() + 1) {
        *bufferLength = static_cast<DWORD>(url.size() + 1);
        return Failed(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, url.c_str(), url.size() + 1);
    *bufferLength = static_cast<DWORD>(url.size());
    return TRUE;
}

// INTERNET_OPTION_HTTP_DECODING on a session alone: its later requests
// decode bodies in gzip or deflate.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    auto session = wininet::FindHandle<InternetSession>(handle);
    if (session == nullptr)
        return Failed(ERROR_INVALID_HANDLE);
    if (option != INTERNET_OPTION_HTTP_DECODING || buffer == nullptr || bufferLength != sizeof(BOOL))
        return Failed(ERROR_INTERNET_INVALID_OPTION);
    session->decode = *static_cast<const BOOL*>(buffer) != FALSE;
    return TRUE;
}

// `relativeUrl` read against `baseUrl` as RFC 3986 reads a reference, as
// it stands (ICU_NO_ENCODE is the only way used). Too small a buffer gets
// the size needed, the terminating zero included.
BOOL InternetCombineUrlA(LPCSTR baseUrl, LPCSTR relativeUrl, LPSTR buffer, LPDWORD bufferLength, DWORD /*flags*/)
{
    if (baseUrl == nullptr || relativeUrl == nullptr || bufferLength == nullptr)
        return Failed(ERROR_INVALID_PARAMETER);
    CURLU* url = curl_url();
    char* combined = nullptr;
    const bool made = url != nullptr && curl_url_set(url, CURLUPART_URL, baseUrl, 0) == CURLUE_OK &&
                      curl_url_set(url, CURLUPART_URL, relativeUrl, 0) == CURLUE_OK &&
                      curl_url_get(url, CURLUPART_URL, &combined, 0) == CURLUE_OK;
    const std::string text = made ? combined : "";
    curl_free(combined);
    curl_url_cleanup(url);
    if (!made)
        return Failed(ERROR_INTERNET_INVALID_URL);
    if (buffer == nullptr || *bufferLength < text.size() + 1) {
        *bufferLength = static_cast<DWORD>(text.size() + 1);
        return Failed(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

// The text of the calling thread's last failure that GetLastError gives as
// ERROR_INTERNET_EXTENDED_ERROR: libcurl's result and message. Too small a
// buffer gets the size needed, the terminating zero included.
BOOL InternetGetLastResponseInfoA(LPDWORD error, LPSTR buffer, LPDWORD bufferLength)
{
    if (error == nullptr || bufferLength == nullptr)
        return FALSE;
    const std::string& text = wininet::LastResponseInfo();
    *error = 0;
    if (buffer == nullptr || *bufferLength < text.size() + 1) {
        *bufferLength = static_cast<DWORD>(text.size() + 1);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}
