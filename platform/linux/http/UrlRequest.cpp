#include "UrlRequest.h"

#include "ConnectionPool.h"
#include "InternetErrors.h"
#include "MultiHandles.h"
#include "TransferTimeouts.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <strings.h>

namespace wininet {

namespace {

// WinInet documents no limit of its own; this is WinHTTP's default, and
// enough for any real chain of redirects.
constexpr long kMaxRedirects = 10;
// While connecting, libcurl enforces the connect time-out itself; wake up
// now and then anyway so a failure is noticed promptly.
constexpr int kConnectPollMs = 1000;
// libcurl's receive buffer, and so the most one write chunk can hold. Two
// of the updater's 16 KiB reads per receive call: the updater asks what is
// available before each read, so every chunk is held here and copied
// again, and a chunk this small is still in the processor's cache for the
// second copy. On loopback it beat 16, 24, 48, 64 and 256 KiB.
constexpr long kReceiveBufferSize = 32768;
// libcurl goes on receiving while the socket has data, and copies each
// chunk it is refused in order to give it again after the pause. Taking a
// second chunk before refusing one saves a third of those copies: 0.92 to
// 0.99 of curl's throughput on loopback. So less than three chunks wait.
constexpr size_t kHeldBeforePause = 2 * kReceiveBufferSize;

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(const char* data, size_t size, const char* prefix)
{
    size_t length = std::strlen(prefix);
    return size >= length && strncasecmp(data, prefix, length) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A header line's name as sent and its value, blanks around the value taken
// off; nothing for a line without a colon. `spaced` tells whether blanks
// stand between the name and the colon.
std::optional<std::pair<std::string, std::string>> FieldOf(const char* data, size_t size, bool& spaced)
{
    const char* colon = static_cast<const char*>(std::memchr(data, ':', size));
    if (colon == nullptr)
        return std::nullopt;
    const char* nameEnd = colon;
    while (nameEnd > data && IsBlank(nameEnd[-1]))
        --nameEnd;
    spaced = nameEnd != colon;
    const char* begin = colon + 1;
    const char* end = data + size;
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return std::pair(std::string(data, nameEnd), std::string(begin, end));
}

// Whether the Content-Length lines of one response give one length that
// libcurl takes as we do: digits only, at most 18 of them (well inside its
// range), every line the same, none with blanks before its colon. libcurl would otherwise read the
// body to the connection's end (a length it cannot take, a name it does not
// know) or by another line than the first, so its end of the body would not
// be the announced one. An empty list is no length at all, which is fine.
bool IsOneLength(const std::vector<std::string>& values, bool spaced)
{
    if (values.empty())
        return true;
    if (spaced)
        return false;
    const std::string& first = values.front();
    if (first.empty() || first.size() > 18 || first.find_first_not_of("0123456789") != std::string::npos)
        return false;
    for (const std::string& value : values)
        if (value != first)
            return false;
    return true;
}

}  // namespace

std::unique_ptr<UrlRequest> UrlRequest::Open(const RequestSettings& settings)
{
    InitialiseCurlOnce();
    std::unique_ptr<UrlRequest> request(new UrlRequest());
    if (!request->Configure(settings)) {
        request->ReportFailure();
        return nullptr;
    }
    request->Drive([&] { return request->headersDone_; });
    if (!request->headersDone_ && !(request->finished_ && request->result_ == CURLE_OK)) {
        request->ReportFailure();
        return nullptr;
    }
    return request;
}

bool UrlRequest::Configure(const RequestSettings& settings)
{
    multi_ = TakeMultiHandle();
    easy_ = curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr) {
        Fail(CURLE_OUT_OF_MEMORY);
        return false;
    }
    followRedirects_ = settings.followRedirects;
    for (const std::string& header : settings.headers) {
        curl_slist* grown = curl_slist_append(headers_, header.c_str());
        if (grown == nullptr)
            return false;
        headers_ = grown;
    }
    TransferTimeouts timeouts = CurrentTransferTimeouts();
    receiveTimeout_ = std::chrono::milliseconds(timeouts.receiveMs);

    bool ok = curl_easy_setopt(easy_, CURLOPT_URL, settings.url.c_str()) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, settings.followRedirects ? 1L : 0L) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs)) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBufferSize) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_SHARE, ConnectionPool()) == CURLE_OK &&
              // A proxy's CONNECT answer is not the response the caller waits for.
              curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &UrlRequest::OnBody) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &UrlRequest::OnHeader) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &UrlRequest::OnConnected) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this) == CURLE_OK;
    if (ok && !settings.agent.empty())
        ok = curl_easy_setopt(easy_, CURLOPT_USERAGENT, settings.agent.c_str()) == CURLE_OK;
    // libcurl decodes what it may announce; the caller's own headers say
    // what is asked for, and an empty Accept-Encoding line asks for nothing.
    if (ok && settings.decode) {
        ok = curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate") == CURLE_OK;
        const bool asks = std::any_of(settings.headers.begin(), settings.headers.end(), [](const std::string& line) {
            return StartsWithNoCase(line.data(), line.size(), "Accept-Encoding:");
        });
        if (ok && !asks) {
            curl_slist* grown = curl_slist_append(headers_, "Accept-Encoding:");
            ok = grown != nullptr;
            headers_ = grown != nullptr ? grown : headers_;
        }
    }
    // An empty proxy name turns off the environment's proxies.
    if (ok && !settings.useProxy)
        ok = curl_easy_setopt(easy_, CURLOPT_PROXY, "") == CURLE_OK;
    added_ = ok && curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    if (!added_)
        Fail(CURLE_FAILED_INIT);
    return added_;
}

UrlRequest::~UrlRequest()
{
    if (multi_ != nullptr) {
        if (!added_ || curl_multi_remove_handle(multi_, easy_) == CURLM_OK)
            ReturnMultiHandle(multi_);
        else
            curl_multi_cleanup(multi_);  // still holding the transfer: not idle
    }
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
}

bool UrlRequest::Read(char* buffer, size_t size, size_t& count)
{
    count = 0;
    if (abandoned_) {
        Fail(CURLE_ABORTED_BY_CALLBACK);
        return ReportFailure();
    }
    count = TakeHeld(buffer, size);
    if (count > 0 || size == 0)
        return true;
    if (finished_)
        return result_ == CURLE_OK || ReportFailure();

    target_ = buffer;
    room_ = size;
    delivered_ = 0;
    Resume();
    if (delivered_ == 0)
        Drive([&] { return delivered_ > 0; });
    count = delivered_;
    target_ = nullptr;
    room_ = 0;
    return count > 0 || result_ == CURLE_OK || ReportFailure();
}

bool UrlRequest::Available(size_t& count)
{
    count = 0;
    if (abandoned_) {
        Fail(CURLE_ABORTED_BY_CALLBACK);
        return ReportFailure();
    }
    if (HeldSize() == 0 && !finished_) {
        Resume();
        if (HeldSize() == 0)
            Drive([&] { return HeldSize() > 0; });
    }
    count = HeldSize();
    return count > 0 || result_ == CURLE_OK || ReportFailure();
}

void UrlRequest::Abandon()
{
    abandoned_ = true;
    if (multi_ != nullptr)
        curl_multi_wakeup(multi_);
}

bool UrlRequest::ReportFailure() const
{
    long verifyResult = 0;
    long osErrno = 0;
    if (easy_ != nullptr) {
        curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    }
    ReportCurlFailure(result_, verifyResult, osErrno, errorText_);
    return false;
}

void UrlRequest::Resume()
{
    if (!paused_)
        return;
    // libcurl may hand over what it kept back right inside this call.
    paused_ = false;
    if (curl_easy_pause(easy_, CURLPAUSE_CONT) != CURLE_OK)
        Fail(CURLE_RECV_ERROR);
}

long UrlRequest::StatusCode() const
{
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string UrlRequest::EffectiveUrl() const
{
    char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
    return url != nullptr ? url : "";
}

const std::string* UrlRequest::ContentLength(size_t index) const
{
    return index < contentLengths_.size() ? &contentLengths_[index] : nullptr;
}

const std::string* UrlRequest::Field(const char* name, size_t index) const
{
    for (const auto& [fieldName, value] : fields_)
        if (strcasecmp(fieldName.c_str(), name) == 0 && index-- == 0)
            return &value;
    return nullptr;
}

// Runs the transfer until `enough()` holds or it ends. Only the time spent
// waiting here counts against the receive time-out, as with a blocking
// receive: a reader that pauses between reads is not timed.
template <class Enough>
void UrlRequest::Drive(Enough enough)
{
    lastActivity_ = Clock::now();
    while (!finished_) {
        if (abandoned_) {
            Fail(CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            Fail(CURLE_RECV_ERROR);
            return;
        }
        CollectResult();
        if (finished_ || enough())
            return;
        int waitMs = kConnectPollMs;
        if (connected_) {
            auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity_);
            if (idle >= receiveTimeout_) {
                Fail(CURLE_OPERATION_TIMEDOUT);
                return;
            }
            waitMs = static_cast<int>(std::min<long long>((receiveTimeout_ - idle).count(), kConnectPollMs));
        }
        if (curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            Fail(CURLE_RECV_ERROR);
            return;
        }
    }
}

void UrlRequest::CollectResult()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            finished_ = true;
            result_ = message->data.result;
        }
    }
}

void UrlRequest::Fail(CURLcode reason)
{
    finished_ = true;
    result_ = reason;
}

size_t UrlRequest::HeldSize() const { return held_.size() - heldOffset_; }

size_t UrlRequest::TakeHeld(char* buffer, size_t size)
{
    size_t count = std::min(size, HeldSize());
    if (count == 0)
        return 0;
    std::memcpy(buffer, held_.data() + heldOffset_, count);
    heldOffset_ += count;
    if (heldOffset_ == held_.size()) {
        held_.clear();
        heldOffset_ = 0;
    }
    return count;
}

size_t UrlRequest::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<UrlRequest*>(self);
    size_t length = size * count;
    // Keep back no more than kHeldBeforePause: libcurl holds the next chunk
    // for us and stops receiving until we ask again.
    if (request->held_.size() >= kHeldBeforePause) {
        request->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    request->headersDone_ = true;
    request->lastActivity_ = Clock::now();
    size_t direct = std::min(length, request->room_);
    if (direct > 0) {
        std::memcpy(request->target_, data, direct);
        request->target_ += direct;
        request->room_ -= direct;
        request->delivered_ += direct;
    }
    request->held_.insert(request->held_.end(), data + direct, data + length);
    return length;
}

size_t UrlRequest::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<UrlRequest*>(self);
    size_t length = size * count;
    request->lastActivity_ = Clock::now();
    if (request->atStatusLine_) {
        // A response begins; a header line that looks like a status line
        // is just a header line.
        request->atStatusLine_ = false;
        request->sawLocation_ = false;
        request->contentLengths_.clear();
        request->spacedContentLength_ = false;
        request->fields_.clear();
    } else if (length <= 2 && (length == 0 || data[0] == '\r' || data[0] == '\n')) {
        // The end of one response's headers: final unless it is an interim
        // response or a redirect that libcurl is about to follow.
        request->atStatusLine_ = true;
        long status = request->StatusCode();
        bool redirect = request->followRedirects_ && status >= 300 && status < 400 && request->sawLocation_;
        if (status >= 200 && !redirect) {
            // A body whose end is in doubt is no body: the transfer fails,
            // and libcurl closes the connection instead of pooling it.
            if (!IsOneLength(request->contentLengths_, request->spacedContentLength_))
                return 0;
            request->headersDone_ = true;
        }
    } else {
        bool spaced = false;
        if (std::optional<std::pair<std::string, std::string>> field = FieldOf(data, length, spaced)) {
            if (strcasecmp(field->first.c_str(), "Location") == 0)
                request->sawLocation_ = true;
            if (strcasecmp(field->first.c_str(), "Content-Length") == 0) {
                request->contentLengths_.push_back(field->second);
                request->spacedContentLength_ = request->spacedContentLength_ || spaced;
            }
            request->fields_.push_back(std::move(*field));
        }
    }
    return length;
}

int UrlRequest::OnConnected(void* self, char*, char*, int, int)
{
    auto* request = static_cast<UrlRequest*>(self);
    request->connected_ = true;
    request->lastActivity_ = Clock::now();
    return CURL_PREREQFUNC_OK;
}

}  // namespace wininet
