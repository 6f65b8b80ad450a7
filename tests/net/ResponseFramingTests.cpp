// Responses whose end cannot be told for sure fail both operations, so a
// body cut short is never taken for a whole one; one plain length, or none
// at all, is taken as sent.
#include "HttpTransfer.h"
#include "LoopbackTest.h"
#include "TempDir.h"

#include <string>

using httpfixture::Reply;

namespace {

// A response with `headers` and `body`, closed after them.
Reply Response(const std::string& headers, const std::string& body)
{
    return Reply::Raw("HTTP/1.1 200 OK\r\n" + headers + "Connection: close\r\n\r\n" + body);
}

}  // namespace

class ResponseFraming : public nettest::LoopbackTest {
protected:
    testsupport::TempDir dir_;
    const std::string target_ = dir_ / "f1.dat";
};

TEST_F(ResponseFraming, OnlyOneUsableLengthOrNoneIsTaken)
{
    const struct {
        const char* name;
        Reply reply;
        const char* body;  // nullptr: both operations fail
    } cases[] = {
        {"a plain length", Response("Content-Length: 5\r\n", "hello"), "hello"},
        {"the same length twice", Response("Content-Length: 5\r\ncontent-length:  5 \r\n", "hello"), "hello"},
        {"no length, to the connection's end", Response("", "until the end"), "until the end"},
        {"a length past 64 bits", Response("Content-Length: 99999999999999999999\r\n", "short"), nullptr},
        {"a length past any file", Response("Content-Length: 18446744073709551615\r\n", "short"), nullptr},
        {"a blank before the colon", Response("Content-Length : 10\r\n", "short"), nullptr},
        {"two lengths, the longer last", Response("Content-Length: 5\r\nContent-Length: 10\r\n", "short"), nullptr},
        {"two lengths, the shorter last", Response("Content-Length: 10\r\nContent-Length: 5\r\n", "hello world"),
         nullptr},
        {"two lengths in one line", Response("Content-Length: 5, 5\r\n", "hello"), nullptr},
        {"a signed length", Response("Content-Length: +5\r\n", "hello"), nullptr},
        {"a negative length", Response("Content-Length: -1\r\n", "hello"), nullptr},
        {"a length with a tail", Response("Content-Length: 5x\r\n", "hello"), nullptr},
        {"an empty length", Response("Content-Length:\r\n", "hello"), nullptr},
        // Found by fuzzing: the header line after a bad length looked like
        // the start of a new response, and the bad length was forgotten.
        {"a bad length, then a line like a status line", Response("Content-Length: 2z\r\nHTTP/1.1 200: OK\r\n", "hello"),
         nullptr},
    };
    for (const auto& row : cases) {
        server_.Route("/framed", row.reply);
        EXPECT_EQ(FetchUrlText(server_.Url("/framed").c_str()), row.body ? row.body : "Error") << row.name;
        testsupport::WriteFile(target_, "old");
        EXPECT_EQ(DownloadUrlToFile(server_.Url("/framed").c_str(), target_.c_str()), row.body ? 0 : -1) << row.name;
        EXPECT_EQ(testsupport::ReadFile(target_), row.body ? row.body : "old") << row.name;
    }
}
