#include "TransferRequest.h"

#include "Decimal.h"
#include "TransferLimits.h"

#include <cstring>

namespace {

enum class Announced { Nothing, Length, Unusable };

// The body's length as the response announced it. Every Content-Length line
// must give the same plain number: a length that the platform may have read
// otherwise, or not at all, leaves the body's end in doubt.
Announced AnnouncedLength(HINTERNET request, unsigned long long& length)
{
    Announced announced = Announced::Nothing;
    for (DWORD index = 0;;) {
        char text[32] = {};
        DWORD size = sizeof text;
        const DWORD asked = index;
        if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, &index))
            // Either no more lines, or one too long for any real length.
            return size > sizeof text ? Announced::Unusable : announced;
        const std::optional<uint64_t> value = ParseDecimal(text);
        if (!value || (announced == Announced::Length && *value != length) || index <= asked)
            return Announced::Unusable;
        length = *value;
        announced = Announced::Length;
    }
}

// Fails a transfer once a whole window brings less than the minimum.
class SpeedCheck {
public:
    SpeedCheck() : speed_(CurrentMinimumSpeed()), windowStart_(timeGetTime()) {}

    // Counts `count` bytes just read; false when the window they close was
    // too slow.
    bool Keeps(DWORD count)
    {
        windowBytes_ += count;
        const DWORD now = timeGetTime();
        // Unsigned, so the counter's wrap does not matter.
        if (now - windowStart_ < speed_.windowMs)
            return true;
        if (windowBytes_ < speed_.minBytes)
            return false;
        windowStart_ = now;
        windowBytes_ = 0;
        return true;
    }

private:
    const MinimumSpeed speed_;
    DWORD windowStart_;
    unsigned long long windowBytes_ = 0;
};

bool IsHttps(const char* url)
{
    const char scheme[] = "https:";
    for (size_t i = 0; i + 1 < sizeof scheme; ++i)
        if (url[i] == '\0' || (url[i] | 0x20) != scheme[i])
            return false;
    return true;
}

// Whether a request made over https was answered over https. WinInet may
// follow a server's redirect to plain http (Wine's does, and so does
// libcurl), and such an answer anyone on the way could have written.
bool KeptHttps(const CString& url, HINTERNET request)
{
    if (!IsHttps(url))
        return true;
    char answeredFrom[2084] = {};  // INTERNET_MAX_URL_LENGTH
    DWORD size = sizeof answeredFrom;
    return InternetQueryOptionA(request, INTERNET_OPTION_URL, answeredFrom, &size) && IsHttps(answeredFrom);
}

}  // namespace

HINTERNET OpenTransferRequest(HINTERNET session, const CString& url, TransferReport& report,
                              const std::string& extraHeaders)
{
    const std::string headers = "Accept: */*\r\n" + extraHeaders + "\r\n";
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
    HINTERNET request =
        InternetOpenUrlA(session, url, headers.c_str(), static_cast<DWORD>(headers.size()), flags, 0);
    if (request == NULL)
        return NULL;
    if (!KeptHttps(url, request)) {
        InternetCloseHandle(request);
        return NULL;
    }

    // Only http and https URLs open, and those always carry a status; a
    // status that cannot be read is taken as a failure rather than guessed.
    DWORD status = 0;
    DWORD length = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, NULL) ||
        status >= 400) {
        report.status = status;
        report.end = status >= 400 ? TransferReport::End::ErrorStatus : TransferReport::End::NoResponse;
        InternetCloseHandle(request);
        return NULL;
    }
    report.status = status;
    return request;
}

bool ReadBody(HINTERNET request, unsigned long long maxBytes, const BodySink& sink, TransferReport& report)
{
    using End = TransferReport::End;
    const auto fail = [&report](End end) {
        report.end = end;
        return false;
    };
    unsigned long long announced = 0;
    const Announced kind = AnnouncedLength(request, announced);
    if (kind == Announced::Unusable)
        return fail(End::LengthInDoubt);
    if (kind == Announced::Length && announced > maxBytes)
        return fail(End::TooLong);

    // Zeroed once, before the first read, and on the stack: a heap block
    // this size, taken and given back for every file, had the allocator
    // hand its pages back and fault them in again.
    char buffer[kTransferBufferSize] = {};
    SpeedCheck speed;
    unsigned long long& received = report.bytes;
    for (;;) {
        // A read waits until it has all it asked for, so it asks for what
        // has arrived: a trickling server cannot hold one read for hours,
        // out of the speed check's reach.
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0))
            return fail(End::ReadFailed);
        const DWORD ask = available > 0 && available < kTransferReadSize ? available : kTransferReadSize;
        DWORD count = 0;
        if (!InternetReadFile(request, buffer, ask, &count))
            return fail(End::ReadFailed);
        if (count == 0) {
            if (kind == Announced::Length && received != announced)
                return fail(End::WrongLength);
            report.end = End::Complete;
            return true;
        }
        received += count;
        if (received > maxBytes)
            return fail(End::TooLong);
        if (!sink(buffer, count))
            return fail(End::NotStored);
        if (!speed.Keeps(count))
            return fail(End::TooSlow);
    }
}

bool ReceiveIntoFile(HINTERNET request, unsigned long long maxBytes, CFile& file, const CString& path,
                     unsigned long long kept, BodyCheck& check, TransferReport& report)
{
    unsigned long long written = kept;
    const bool complete = ReadBody(
        request, maxBytes,
        [&](const char* bytes, DWORD count) {
            if (!check.Take(bytes, count))
                return false;
            if (!file.Write(bytes, count)) {
                report.storeError = GetLastError();
                return false;
            }
            written += count;
            check.Stored(path, written);
            return true;
        },
        report);
    const bool closed = file.Close();
    if (!closed && report.storeError == 0)
        report.storeError = GetLastError();
    return complete && closed;
}
