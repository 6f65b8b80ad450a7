#include "TransferRequest.h"

#include "Decimal.h"
#include "TransferLimits.h"
#include "TransferWatchdog.h"

#include <cstring>
#include <optional>

namespace {

enum class Announced { Nothing, Length, Unusable };

// Header lines are asked for by name (HTTP_QUERY_CUSTOM), not by number:
// Wine's WinInet, once it decodes a body and drops the Content-Encoding and
// Content-Length lines, answers a query by number with another line.

// The body's length as the response announced it. Every Content-Length line
// must give the same plain number: a length that the platform may have read
// otherwise, or not at all, leaves the body's end in doubt.
Announced AnnouncedLength(HINTERNET request, unsigned long long& length)
{
    Announced announced = Announced::Nothing;
    for (DWORD index = 0;;) {
        char text[32] = "Content-Length";
        DWORD size = sizeof text;
        const DWORD asked = index;
        if (!HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, text, &size, &index))
            // Either no more lines, or one too long for any real length.
            return size > sizeof text ? Announced::Unusable : announced;
        const std::optional<uint64_t> value = ParseDecimal(text);
        if (!value || (announced == Announced::Length && *value != length) || index <= asked)
            return Announced::Unusable;
        length = *value;
        announced = Announced::Length;
    }
}

bool IsHttps(const std::string& url)
{
    const char scheme[] = "https:";
    if (url.size() < sizeof scheme - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof scheme; ++i)
        if ((url[i] | 0x20) != scheme[i])
            return false;
    return true;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The response's header line `name` as text, or empty when it has none;
// `present` tells the two apart.
std::string Field(HINTERNET request, const char* name, bool* present = nullptr)
{
    char text[2084] = {};  // INTERNET_MAX_URL_LENGTH, for a Location
    std::strncpy(text, name, sizeof text - 1);
    DWORD size = sizeof text;
    const bool found = HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, text, &size, nullptr) != FALSE;
    if (present != nullptr)
        *present = found;
    return found ? std::string(text) : std::string();
}

// What the platform said of the call that just failed, on the thread
// that made it: its error, and the text of an extended one.
DWORD LastError(std::string& text)
{
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNET_EXTENDED_ERROR)
        return error;
    DWORD code = 0;
    char info[512] = {};
    DWORD size = sizeof info - 1;
    if (InternetGetLastResponseInfoA(&code, info, &size)) {
        text = info;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
    }
    return error;
}

bool IsRedirect(DWORD status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// `location` against `base`, as a browser reads it; empty when it does not
// make a URL.
std::string Resolved(const std::string& base, const std::string& location)
{
    char url[2084] = {};
    DWORD size = sizeof url;
    if (!InternetCombineUrlA(base.c_str(), location.c_str(), url, &size, ICU_NO_ENCODE))
        return std::string();
    return url;
}

// How the platform gives the body: as sent, or decoded from the encoding
// the response names (the session asks it to decode, OpenInternetSession).
enum class Coding { AsSent, Decoded, Unknown };

Coding CodingOf(HINTERNET request, std::string& name)
{
    bool present = false;
    name = Field(request, "Content-Encoding", &present);
    const std::string lowered = Lowered(name);
    if (!present || lowered.empty() || lowered == "identity")
        return Coding::AsSent;
    if (lowered == "gzip" || lowered == "x-gzip" || lowered == "deflate")
        return Coding::Decoded;
    return Coding::Unknown;
}

}  // namespace

HINTERNET OpenTransferRequest(HINTERNET& session, const CString& url, TransferReport& report,
                              const std::string& extraHeaders)
{
    const std::string headers = "Accept: */*\r\n" + extraHeaders + "\r\n";
    // Redirects are followed here rather than by the platform, so that each
    // is bounded and logged, and none leads from https to http: Wine's
    // WinInet follows a loop for ever, and follows https to http.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_AUTO_REDIRECT;
    std::string asked(url);
    for (int hop = 0;; ++hop) {
        report.url = asked;
        report.status = 0;
        // Until the response's headers are in, only closing the session
        // ends a request that hangs.
        TransferWatchdog watchdog(session);
        DWORD error = 0;
        std::string errorText;
        const std::optional<uintptr_t> opened =
            watchdog.Run([&, session](char*, TransferWatchdog::Access& access) {
                std::string text;
                HINTERNET request = InternetOpenUrlA(session, asked.c_str(), headers.c_str(),
                                                     static_cast<DWORD>(headers.size()), flags, 0);
                const DWORD failure = request == NULL ? LastError(text) : 0;
                if (access.Enter()) {
                    error = failure;
                    errorText = text;
                    access.Leave();
                }
                return reinterpret_cast<uintptr_t>(request);
            });
        if (!opened) {
            session = NULL;
            report.end = watchdog.Verdict();
            return NULL;
        }
        HINTERNET request = reinterpret_cast<HINTERNET>(*opened);
        if (request == NULL) {
            report.error = error;
            report.detail = errorText;
            report.end = TransferReport::End::NoResponse;
            return NULL;
        }
        // Only http and https URLs open, and those always carry a status; a
        // status that cannot be read is taken as a failure rather than guessed.
        DWORD status = 0;
        DWORD length = sizeof status;
        if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, NULL)) {
            report.error = LastError(report.detail);
            report.end = TransferReport::End::NoResponse;
            InternetCloseHandle(request);
            return NULL;
        }
        report.status = status;
        if (status >= 400) {
            report.end = TransferReport::End::ErrorStatus;
            InternetCloseHandle(request);
            return NULL;
        }
        bool located = false;
        const std::string location = Field(request, "Location", &located);
        // A redirect without a place to go is an answer like any other.
        if (!IsRedirect(status) || !located)
            return request;
        InternetCloseHandle(request);
        const std::string next = Resolved(asked, location);
        report.redirects.push_back({asked, status, next.empty() ? location : next});
        if (next.empty()) {
            report.error = ERROR_HTTP_REDIRECT_FAILED;
            report.end = TransferReport::End::NoResponse;
            return NULL;
        }
        if (IsHttps(asked) && !IsHttps(next)) {
            report.end = TransferReport::End::RedirectToHttp;
            return NULL;
        }
        if (hop == kMaxRedirects) {
            report.end = TransferReport::End::TooManyRedirects;
            return NULL;
        }
        asked = next;
    }
}

bool ReadBody(HINTERNET& request, unsigned long long maxBytes, const BodySink& sink, TransferReport& report)
{
    using End = TransferReport::End;
    const auto fail = [&report](End end) {
        report.end = end;
        return false;
    };
    std::string encoding;
    const Coding coding = CodingOf(request, encoding);
    if (coding == Coding::Unknown) {
        report.detail = encoding;
        return fail(End::UnknownEncoding);
    }
    // An encoded body's announced length is that of its encoding, which
    // the platform checks as it decodes; the limit holds for the decoded.
    unsigned long long announced = 0;
    const Announced kind = coding == Coding::AsSent ? AnnouncedLength(request, announced) : Announced::Nothing;
    if (kind == Announced::Unusable)
        return fail(End::LengthInDoubt);
    if (kind == Announced::Length && announced > maxBytes)
        return fail(End::TooLong);

    unsigned long long& received = report.bytes;
    const HINTERNET watched = request;
    TransferWatchdog watchdog(request);
    // The reads, on the watchdog's thread. The report and the sink are
    // touched only between Enter and Leave.
    const std::optional<uintptr_t> ended = watchdog.Run([&, watched](char* buffer, TransferWatchdog::Access& access) {
        const auto failed = [&](End end) {
            std::string text;
            const DWORD error = LastError(text);
            if (access.Enter()) {
                report.error = error;
                report.detail = text;
                access.Leave();
            }
            return static_cast<uintptr_t>(end);
        };
        for (;;) {
            // A read waits until it has all it asked for, so it asks for
            // what has arrived: a trickling server cannot hold one read for
            // hours.
            DWORD available = 0;
            if (!InternetQueryDataAvailable(watched, &available, 0, 0))
                return failed(End::ReadFailed);
            const DWORD ask = available > 0 && available < kTransferReadSize ? available : kTransferReadSize;
            DWORD count = 0;
            if (!InternetReadFile(watched, buffer, ask, &count))
                return failed(End::ReadFailed);
            if (count > 0)
                access.Arrived(count);
            if (!access.Enter())
                return static_cast<uintptr_t>(End::NoResponse);
            End end = End::Complete;
            bool more = count > 0;
            if (count == 0) {
                if (kind == Announced::Length && received != announced)
                    end = End::WrongLength;
            } else if ((received += count) > maxBytes) {
                end = End::TooLong;
                more = false;
            } else if (!sink(buffer, count)) {
                end = End::NotStored;
                more = false;
            }
            access.Leave();
            if (!more)
                return static_cast<uintptr_t>(end);
        }
    });
    if (!ended) {
        request = NULL;
        report.error = 0;
        report.detail.clear();
        return fail(watchdog.Verdict());
    }
    const End end = static_cast<End>(*ended);
    if (end != End::Complete)
        return fail(end);
    report.end = End::Complete;
    return true;
}

bool ReceiveIntoFile(HINTERNET& request, unsigned long long maxBytes, CFile& file, const CString& path,
                     unsigned long long kept, BodyCheck& check, TransferReport& report)
{
    unsigned long long written = kept;
    const bool complete = ReadBody(
        request, maxBytes,
        [&](const char* bytes, DWORD count) {
            if (!check.Take(bytes, count))
                return false;
            if (!file.Write(bytes, count)) {
                report.error = GetLastError();
                return false;
            }
            written += count;
            check.Stored(path, written);
            return true;
        },
        report);
    const bool closed = file.Close();
    if (!closed && report.error == 0)
        report.error = GetLastError();
    return complete && closed;
}
