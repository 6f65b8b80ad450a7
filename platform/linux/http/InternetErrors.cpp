#include "InternetErrors.h"

#include "last_error.h"

#include <cerrno>

namespace wininet {

namespace {

thread_local std::string responseInfo;

// OpenSSL's verdicts (X509_V_ERR_*) on a certificate chain. libcurl
// checks the host name itself, once the chain is good, and says so only in
// its text.
DWORD CertificateError(long verifyResult, const std::string& text)
{
    if (text.find("host name") != std::string::npos)
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    switch (verifyResult) {
    case 9:   // not yet valid
    case 10:  // expired
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case 2:   // the issuer's certificate is unknown
    case 18:  // self-signed
    case 19:  // a self-signed root in the chain
    case 20:  // the issuer is not among the trusted ones
    case 21:  // the first certificate cannot be verified
        return ERROR_INTERNET_INVALID_CA;
    case 23:  // revoked
        return ERROR_INTERNET_SEC_CERT_REVOKED;
    case 62:  // host name mismatch
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    default:
        return ERROR_INTERNET_SEC_INVALID_CERT;
    }
}

DWORD ErrorOf(CURLcode result, long verifyResult, long osErrno, const std::string& text)
{
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_PROXY_SERVER_UNREACHABLE;
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PEER_FAILED_VERIFICATION: return CertificateError(verifyResult, text);
    case CURLE_SSL_CONNECT_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PROXY: return ERROR_INTERNET_INVALID_PROXY_REQUEST;
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_INTERNET_DECODING_FAILED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return osErrno == ECONNRESET ? ERROR_INTERNET_CONNECTION_RESET : ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_EXTENDED_ERROR;
    }
}

}  // namespace

void ReportCurlFailure(CURLcode result, long verifyResult, long osErrno, const std::string& text)
{
    const DWORD code = ErrorOf(result, verifyResult, osErrno, text);
    responseInfo = "libcurl: " + std::string(curl_easy_strerror(result));
    if (!text.empty())
        responseInfo += ": " + text;
    SetLastErrorCode(code);
}

void ReportError(DWORD code)
{
    responseInfo.clear();
    SetLastErrorCode(code);
}

const std::string& LastResponseInfo() { return responseInfo; }

}  // namespace wininet
