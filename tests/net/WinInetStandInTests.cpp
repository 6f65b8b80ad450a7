// The WinInet stand-ins, called directly as the transfer operations call them.
#include "LoopbackTest.h"
#include "win32_api.h"

#include <cstring>
#include <string>
#include <vector>

using httpfixture::Reply;
using nettest::LoopbackTest;

namespace {

const char kHeaders[] = "Accept: */*\r\n\r\n";
const DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

// A session and at most one request, closed at scope exit.
struct Handles {
    HINTERNET session = InternetOpenA("StandInTest/1.0", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0);
    HINTERNET request = NULL;

    HINTERNET Open(const std::string& url)
    {
        request = InternetOpenUrlA(session, url.c_str(), kHeaders, 15, kFlags, 0);
        return request;
    }
    ~Handles()
    {
        if (request != NULL)
            InternetCloseHandle(request);
        InternetCloseHandle(session);
    }
};

// Reads to the end in reads of `size`; false when a read fails.
bool ReadAll(HINTERNET request, DWORD size, std::string& body)
{
    std::vector<char> buffer(size);
    for (;;) {
        DWORD count = 0;
        if (!InternetReadFile(request, buffer.data(), size, &count))
            return false;
        if (count == 0)
            return true;
        body.append(buffer.data(), count);
    }
}

}  // namespace

class WinInetStandIn : public LoopbackTest {};

TEST_F(WinInetStandIn, SendsTheCallersHeadersTheAgentAndNoCacheOnce)
{
    server_.Route("/form", Reply::Body("ok"));
    const struct {
        const char* headers;
        DWORD length;
        DWORD flags;
        const char* accept;
        std::vector<std::string> pragma;
    } cases[] = {
        {kHeaders, 15, kFlags, "*/*", {"no-cache"}},
        {"Accept: text/plain\r\nX-Extra: 1\r\n", static_cast<DWORD>(-1), INTERNET_FLAG_PRAGMA_NOCACHE, "text/plain",
         {"no-cache"}},
        {"Accept: text/plain\r\n", 20, 0, "text/plain", {}},
    };
    for (const auto& row : cases) {
        HINTERNET session = InternetOpenA("StandInTest/1.0", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0);
        HINTERNET request = InternetOpenUrlA(session, server_.Url("/form").c_str(), row.headers, row.length, row.flags, 0);
        EXPECT_NE(request, nullptr) << row.headers;
        InternetCloseHandle(request);
        InternetCloseHandle(session);

        const auto requests = server_.Requests();
        ASSERT_FALSE(requests.empty());
        const auto& received = requests.back();
        EXPECT_EQ(received.method, "GET");
        EXPECT_EQ(received.HeaderValues("Accept"), std::vector<std::string>{row.accept}) << row.headers;
        EXPECT_EQ(received.HeaderValues("User-Agent"), std::vector<std::string>{"StandInTest/1.0"}) << row.headers;
        EXPECT_EQ(received.HeaderValues("Pragma"), row.pragma) << row.headers;
        EXPECT_TRUE(received.HeaderValues("Cookie").empty()) << row.headers;
    }

    Handles handles;
    EXPECT_EQ(InternetOpenUrlA(handles.session, server_.Url("/form").c_str(), "no colon\r\n", 10, 0, 0), nullptr)
        << "a header line without a name";
}

TEST_F(WinInetStandIn, FollowsRedirectsToTheFinalResponse)
{
    server_.Route("/first", Reply::Redirect("/second", 301));
    server_.Route("/second", Reply::Redirect(server_.Url("/final?x=1"), 302));
    server_.Route("/final", Reply::Body("arrived"));
    Handles handles;
    ASSERT_NE(handles.Open(server_.Url("/first")), nullptr);

    DWORD status = 0;
    DWORD length = sizeof status;
    ASSERT_TRUE(HttpQueryInfoA(handles.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                               NULL));
    EXPECT_EQ(status, 200u);
    std::string body;
    ASSERT_TRUE(ReadAll(handles.request, 16384, body));
    EXPECT_EQ(body, "arrived");
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].path, "/final");
    EXPECT_EQ(requests[2].query, "x=1");
}

TEST_F(WinInetStandIn, ReadsAtMostTheSizeAskedAndKeepEveryByte)
{
    const std::string expected = httpfixture::GeneratedBody(300000);
    server_.Route("/big", Reply::Generated(expected.size()));
    Handles handles;
    ASSERT_NE(handles.Open(server_.Url("/big")), nullptr);

    const DWORD sizes[] = {1, 7, 16384, 1000, 65536, 3};
    std::string body;
    std::vector<char> buffer(65536 + 16);
    for (size_t i = 0;; ++i) {
        DWORD size = sizes[i % std::size(sizes)];
        // A guard byte past the size asked shows any overrun.
        buffer[size] = '#';
        DWORD count = 12345;
        ASSERT_TRUE(InternetReadFile(handles.request, buffer.data(), size, &count)) << "read " << i;
        ASSERT_LE(count, size) << "read " << i;
        ASSERT_EQ(buffer[size], '#') << "read " << i;
        if (count == 0)
            break;
        body.append(buffer.data(), count);
    }
    EXPECT_TRUE(body == expected) << "got " << body.size() << " bytes of " << expected.size();

    DWORD count = 1;
    EXPECT_TRUE(InternetReadFile(handles.request, buffer.data(), 16, &count));
    EXPECT_EQ(count, 0u) << "the end of the body stays the end";
}

TEST_F(WinInetStandIn, QueryDataAvailableWaitsForTheNextBytesAndTellsHowMany)
{
    using namespace std::chrono_literals;
    server_.Route("/pieces", Reply::Chunked({"first", "second piece"}, 200ms));
    Handles handles;
    ASSERT_NE(handles.Open(server_.Url("/pieces")), nullptr);

    std::string body;
    std::vector<DWORD> sizes;
    char buffer[64];
    for (;;) {
        DWORD available = 99;
        ASSERT_TRUE(InternetQueryDataAvailable(handles.request, &available, 0, 0));
        sizes.push_back(available);
        DWORD count = 0;
        ASSERT_TRUE(InternetReadFile(handles.request, buffer, available == 0 ? 16 : available, &count));
        EXPECT_EQ(count, available) << "what is available is read at once";
        if (count == 0)
            break;
        body.append(buffer, count);
    }
    EXPECT_EQ(body, "firstsecond piece");
    EXPECT_EQ(sizes, (std::vector<DWORD>{5, 12, 0}));
}

TEST_F(WinInetStandIn, ABrokenOrStalledBodyMakesTheReadFail)
{
    nettest::ScopedTransferTimeouts shortTimeouts(2000, 300);
    const struct {
        const char* name;
        Reply reply;
    } cases[] = {
        {"closed before Content-Length", Reply::CutShort(std::string(20000, 'x'), 50000)},
        {"closed before the last chunk", Reply::ChunkedCutShort({"first", std::string(20000, 'y')})},
        {"stalled after headers", Reply::Stall("", nettest::kUntilServerStops)},
        {"stalled in the body", Reply::Stall(std::string(5000, 'z'), nettest::kUntilServerStops)},
    };
    for (const auto& row : cases) {
        server_.Route("/broken", row.reply);
        Handles handles;
        ASSERT_NE(handles.Open(server_.Url("/broken")), nullptr) << row.name;
        std::string body;
        EXPECT_FALSE(ReadAll(handles.request, 16384, body)) << row.name;
        DWORD count = 0;
        char byte;
        EXPECT_FALSE(InternetReadFile(handles.request, &byte, 1, &count)) << row.name << ": the failure stays";
        EXPECT_FALSE(InternetQueryDataAvailable(handles.request, &count, 0, 0)) << row.name;
    }
}

TEST_F(WinInetStandIn, NoResponseHeadersMeansNoRequestHandle)
{
    nettest::ScopedTransferTimeouts shortTimeouts(2000, 300);
    nettest::RefusingPort refusing;
    server_.Route("/silent", Reply::StallBeforeHeaders(nettest::kUntilServerStops));
    server_.Route("/loop", Reply::Redirect("/loop"));
    server_.Route("/to-file", Reply::Redirect("file:///etc/hostname"));
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"connection refused", refusing.Url("/x")},
        {"no headers in time", server_.Url("/silent")},
        {"endless redirects", server_.Url("/loop")},
        {"redirect to another scheme", server_.Url("/to-file")},
        {"ftp scheme", "ftp://127.0.0.1/file"},
        {"file scheme", "file:///etc/hostname"},
        {"no scheme", "1#1"},
        {"host without scheme", "127.0.0.1/x"},
        {"empty", ""},
    };
    for (const auto& row : cases) {
        Handles handles;
        EXPECT_EQ(handles.Open(row.url), nullptr) << row.name << ": " << row.url;
    }
}

TEST_F(WinInetStandIn, ReportsTheStatusAsNumberAndAsText)
{
    server_.Route("/missing", Reply::Body("no such thing", 404));
    Handles handles;
    ASSERT_NE(handles.Open(server_.Url("/missing")), nullptr);

    DWORD status = 0;
    DWORD length = sizeof status;
    EXPECT_TRUE(HttpQueryInfoA(handles.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                               NULL));
    EXPECT_EQ(status, 404u);
    EXPECT_EQ(length, sizeof(DWORD));

    char text[8] = {};
    length = sizeof text;
    EXPECT_TRUE(HttpQueryInfoA(handles.request, HTTP_QUERY_STATUS_CODE, text, &length, NULL));
    EXPECT_STREQ(text, "404");
    EXPECT_EQ(length, 3u);

    length = 3;  // no room for the terminating zero
    EXPECT_FALSE(HttpQueryInfoA(handles.request, HTTP_QUERY_STATUS_CODE, text, &length, NULL));
    EXPECT_EQ(length, 4u);

    std::string body;
    EXPECT_TRUE(ReadAll(handles.request, 16384, body));
    EXPECT_EQ(body, "no such thing");
}

TEST_F(WinInetStandIn, GivesEachContentLengthLineAsSent)
{
    server_.Route("/twice", Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 005\r\ncontent-length:\t005 \r\n\r\nhello"));
    Handles handles;
    ASSERT_NE(handles.Open(server_.Url("/twice")), nullptr);

    char text[8];
    DWORD length = sizeof text;
    DWORD index = 0;
    for (DWORD line = 0; line < 2; ++line) {
        length = sizeof text;
        ASSERT_TRUE(HttpQueryInfoA(handles.request, HTTP_QUERY_CONTENT_LENGTH, text, &length, &index)) << line;
        EXPECT_STREQ(text, "005");
        EXPECT_EQ(length, 3u);
        EXPECT_EQ(index, line + 1) << "the next line's index";
    }
    length = sizeof text;
    EXPECT_FALSE(HttpQueryInfoA(handles.request, HTTP_QUERY_CONTENT_LENGTH, text, &length, &index)) << "no third";
    DWORD number = 0;
    length = sizeof number;
    EXPECT_TRUE(HttpQueryInfoA(handles.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &number, &length,
                               NULL));
    EXPECT_EQ(number, 5u);
}

TEST_F(WinInetStandIn, RefusesHandlesOfTheWrongKind)
{
    server_.Route("/x", Reply::Body("x"));
    HINTERNET session = InternetOpenA("a", INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, NULL, NULL, 0);
    ASSERT_NE(session, nullptr);
    HINTERNET request = InternetOpenUrlA(session, server_.Url("/x").c_str(), kHeaders, 15, kFlags, 0);
    ASSERT_NE(request, nullptr);

    char buffer[4];
    DWORD count = 0;
    DWORD length = sizeof buffer;
    EXPECT_FALSE(InternetReadFile(session, buffer, sizeof buffer, &count));
    EXPECT_FALSE(HttpQueryInfoA(session, HTTP_QUERY_STATUS_CODE, buffer, &length, NULL));
    EXPECT_EQ(InternetOpenUrlA(request, server_.Url("/x").c_str(), kHeaders, 15, kFlags, 0), nullptr);
    EXPECT_FALSE(InternetReadFile(buffer, buffer, sizeof buffer, &count)) << "not a handle at all";

    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &count)) << "closed";
    EXPECT_FALSE(InternetCloseHandle(request)) << "closed twice";
    EXPECT_TRUE(InternetCloseHandle(session));
    EXPECT_FALSE(InternetCloseHandle(NULL));
}

TEST(WinInetConnectedState, SetsTheProxyBitWhenTheEnvironmentNamesAProxy)
{
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    std::vector<std::unique_ptr<testsupport::ScopedEnvironment>> cleared;
    for (const char* name : names)
        cleared.push_back(std::make_unique<testsupport::ScopedEnvironment>(name, std::nullopt));

    DWORD flags = 0;
    EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, static_cast<DWORD>(INTERNET_CONNECTION_LAN));
    {
        testsupport::ScopedEnvironment empty("http_proxy", "");
        EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
        EXPECT_EQ(flags, static_cast<DWORD>(INTERNET_CONNECTION_LAN)) << "an empty value names no proxy";
    }
    for (const char* name : names) {
        testsupport::ScopedEnvironment proxy(name, "http://proxy.invalid:3128");
        EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
        EXPECT_EQ(flags, static_cast<DWORD>(INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_PROXY)) << name;
    }
}
