// One HTTP GET driven step by step by libcurl, so that the body is pulled by
// the reader: the transfer is paused while nobody reads, and less than three
// of libcurl's write chunks wait here between reads.
#pragma once

#include "HandleTable.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wininet {

struct RequestSettings {
    std::string url;
    std::string agent;
    bool useProxy = true;  // the proxies the environment configures
    bool followRedirects = true;
    bool decode = false;  // a body in gzip or deflate arrives decoded
    std::vector<std::string> headers;
};

class UrlRequest : public InternetHandle {
public:
    // Sends the request and waits for the headers of the final response
    // (redirects followed, when they are); nullptr when they do not
    // arrive, the cause reported as GetLastError reads it.
    static std::unique_ptr<UrlRequest> Open(const RequestSettings& settings);
    ~UrlRequest() override;
    UrlRequest(const UrlRequest&) = delete;
    UrlRequest& operator=(const UrlRequest&) = delete;

    // Up to `size` bytes of the body. False on a transfer error, its cause
    // reported as GetLastError reads it; true with count 0 at the end of the
    // body.
    bool Read(char* buffer, size_t size, size_t& count);
    // Waits until some of the body has arrived: how much the next read may
    // take at once. False on a transfer error, reported as Read reports it;
    // true with count 0 at the end.
    bool Available(size_t& count);
    // From any thread: the call under way ends as cancelled, and so does
    // every later one.
    void Abandon() override;
    long StatusCode() const;
    // The URL the final response came from, redirects followed.
    std::string EffectiveUrl() const;
    // The value of the final response's `index`-th Content-Length line, as
    // sent, or nullptr when it has fewer. Every line holds the same length.
    const std::string* ContentLength(size_t index) const;
    // The value of the final response's `index`-th header line named `name`
    // (in any letter case), as sent, or nullptr when it has fewer.
    const std::string* Field(const char* name, size_t index) const;

private:
    using Clock = std::chrono::steady_clock;

    UrlRequest() = default;
    bool Configure(const RequestSettings& settings);
    template <class Enough>
    void Drive(Enough enough);
    void CollectResult();
    void Fail(CURLcode reason);
    // False, once the cause of the transfer's failure is reported.
    bool ReportFailure() const;
    void Resume();
    size_t HeldSize() const;
    size_t TakeHeld(char* buffer, size_t size);

    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnConnected(void* self, char*, char*, int, int);

    CURLM* multi_ = nullptr;  // taken from the idle ones, and given back
    CURL* easy_ = nullptr;
    bool added_ = false;  // easy_ is in multi_
    curl_slist* headers_ = nullptr;
    char errorText_[CURL_ERROR_SIZE] = {};
    std::atomic<bool> abandoned_{false};
    bool followRedirects_ = true;
    std::chrono::milliseconds receiveTimeout_{0};

    bool connected_ = false;   // the request may go out; the receive time-out applies
    bool atStatusLine_ = true; // the next header line begins a response
    bool sawLocation_ = false; // the current response redirects
    bool headersDone_ = false; // the final response's headers are in
    std::vector<std::string> contentLengths_;  // of the response under way
    bool spacedContentLength_ = false;          // one had blanks before its colon
    std::vector<std::pair<std::string, std::string>> fields_;  // every header line of it
    bool paused_ = false;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
    Clock::time_point lastActivity_;

    // The reader's buffer while a Read is under way.
    char* target_ = nullptr;
    size_t room_ = 0;
    size_t delivered_ = 0;

    // What arrived when the reader had no room left: less than three chunks.
    std::vector<char> held_;
    size_t heldOffset_ = 0;
};

}  // namespace wininet
