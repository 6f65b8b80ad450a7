#include "TransferCauses.h"

#include "TransferLimits.h"

namespace {

// ERROR_INTERNET_DECODING_FAILED, which mingw-w64's headers lack.
constexpr DWORD kDecodingFailed = 12175;

struct ErrorWords {
    DWORD code;
    const char* words;
};

// WinInet's codes for what goes wrong under a transfer. The Linux client
// reports libcurl's results as these codes, so each cause has one wording.
const ErrorWords kErrors[] = {
    {ERROR_INTERNET_TIMEOUT, "timed out"},
    {ERROR_INTERNET_INTERNAL_ERROR, "an internal error of the HTTP client"},
    {ERROR_INTERNET_INVALID_URL, "the URL is not valid"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, "the URL's scheme is neither http nor https"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "the server's name could not be resolved"},
    {ERROR_INTERNET_OPERATION_CANCELLED, "cancelled"},
    {ERROR_INTERNET_CANNOT_CONNECT, "could not connect to the server"},
    {ERROR_INTERNET_CONNECTION_ABORTED, "the connection was aborted"},
    {ERROR_INTERNET_CONNECTION_RESET, "the connection was reset"},
    {ERROR_INTERNET_INVALID_PROXY_REQUEST, "the proxy refused the request"},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, "the server's certificate has expired"},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, "the server's certificate is for another host name"},
    {ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR, "redirected from https to http"},
    {ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED, "the server asks for a client certificate"},
    {ERROR_INTERNET_INVALID_CA, "the server's certificate is from an unknown authority"},
    {ERROR_INTERNET_SEC_CERT_ERRORS, "the server's certificate is not valid"},
    {ERROR_INTERNET_SEC_CERT_NO_REV, "the server's certificate could not be checked for revocation"},
    {ERROR_INTERNET_SEC_CERT_REV_FAILED, "the server's certificate could not be checked for revocation"},
    {ERROR_INTERNET_SEC_INVALID_CERT, "the server's certificate is not valid"},
    {ERROR_INTERNET_SEC_CERT_REVOKED, "the server's certificate has been revoked"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "the secure connection failed"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "the server's answer is not an HTTP response"},
    {ERROR_HTTP_INVALID_HEADER, "a header of the response is not valid"},
    {ERROR_HTTP_REDIRECT_FAILED, "a redirect could not be followed"},
    {kDecodingFailed, "the body's encoding could not be decoded"},
    {ERROR_INTERNET_PROXY_SERVER_UNREACHABLE, "the proxy could not be reached"},
    {ERROR_INTERNET_BAD_AUTO_PROXY_SCRIPT, "the proxy's configuration script failed"},
    {ERROR_INTERNET_UNABLE_TO_DOWNLOAD_SCRIPT, "the proxy's configuration script could not be fetched"},
};

const char* endWords(TransferReport::End end)
{
    using End = TransferReport::End;
    switch (end) {
    case End::Complete: return "complete";
    case End::NoResponse: return "no response";
    case End::ErrorStatus: return "error status";
    case End::LengthInDoubt: return "Content-Length not to be trusted";
    case End::TooLong: return "longer than its limit";
    case End::ReadFailed: return "a read failed";
    case End::TooSlow: return "slower than the minimum speed";
    case End::Silent: return "the server stopped sending";
    case End::WrongLength: return "not the length announced";
    case End::NotStored: return "could not be stored";
    case End::TooManyRedirects: return "too many redirects";
    case End::RedirectToHttp: return "redirected from https to http, not followed";
    case End::UnknownEncoding: return "an encoding that cannot be decoded";
    }
    return "?";
}

}  // namespace

std::string SystemErrorText(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL: return "no space left on the disk (error 112)";
    case ERROR_ACCESS_DENIED: return "access denied (error 5)";
    case ERROR_PATH_NOT_FOUND: return "the directory is not there (error 3)";
    }
    return "system error " + std::to_string(error);
}

std::string InternetErrorWords(DWORD code)
{
    for (const ErrorWords& known : kErrors)
        if (known.code == code)
            return known.words;
    return "error " + std::to_string(code);
}

std::string TransferFailure(const TransferReport& report)
{
    using End = TransferReport::End;
    if (report.end == End::Complete)
        return std::string();
    std::string cause;
    if (report.end == End::Silent)
        cause = "no byte for " + std::to_string(CurrentMaxSilenceMs() / 1000) + " s";
    else if (report.end == End::TooManyRedirects)
        cause = "more than " + std::to_string(kMaxRedirects);
    else if (report.end == End::NotStored && report.error != 0)
        cause = SystemErrorText(report.error);
    else if (report.error != 0 && report.error != ERROR_INTERNET_EXTENDED_ERROR)
        cause = InternetErrorWords(report.error);
    if (!report.detail.empty())
        cause += (cause.empty() ? "" : ": ") + report.detail;
    if (cause.empty() && report.end == End::ReadFailed)
        cause = "the connection cut or timed out";
    return cause.empty() ? endWords(report.end) : std::string(endWords(report.end)) + " (" + cause + ")";
}
