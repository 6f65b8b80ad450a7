// Transfers one after the other reuse the connection the last one left
// open, as WinInet does on Windows, and replace one that can no longer
// serve: closed by the server, or left in the middle of a body.
#include "HttpTransfer.h"
#include "LoopbackTest.h"
#include "TempDir.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using httpfixture::ConnectionPolicy;
using httpfixture::Reply;
using namespace std::chrono_literals;

namespace {

struct Served {
    httpfixture::Server& server;
    const std::string& target;

    // Three texts and three files, one after the other, `pause` apart;
    // whether each came whole.
    bool SixTransfers(std::chrono::milliseconds pause = {}) const
    {
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            whole = whole && FetchUrlText(server.Url("/text").c_str()) == "text";
            std::this_thread::sleep_for(pause);
            whole = whole && DownloadUrlToFile(server.Url("/file").c_str(), target.c_str()) == 0 &&
                    testsupport::ReadFile(target) == httpfixture::GeneratedBody(100000);
            std::this_thread::sleep_for(pause);
        }
        return whole;
    }
};

void Serve(httpfixture::Server& server)
{
    server.Route("/text", Reply::Body("text"));
    server.Route("/file", Reply::Generated(100000));
}

}  // namespace

class ConnectionReuse : public nettest::LoopbackTest {
protected:
    testsupport::TempDir dir_;
    const std::string target_ = dir_ / "f1.dat";
};

TEST_F(ConnectionReuse, TransfersToOneServerShareItsConnection)
{
    Serve(server_);
    EXPECT_TRUE((Served{server_, target_}.SixTransfers()));
    EXPECT_EQ(server_.AcceptedConnections(), 1u);
}

TEST_F(ConnectionReuse, AConnectionTheServerClosedIsReplaced)
{
    Serve(server_);
    server_.CloseIdleConnectionsAfter(30ms);
    EXPECT_TRUE((Served{server_, target_}.SixTransfers(200ms)));
    EXPECT_EQ(server_.AcceptedConnections(), 6u);
}

TEST_F(ConnectionReuse, AServerThatClosesEachConnectionIsHonoured)
{
    httpfixture::Server closing(0, "127.0.0.1", ConnectionPolicy::CloseEach);
    Serve(closing);
    EXPECT_TRUE((Served{closing, target_}.SixTransfers()));
    EXPECT_EQ(closing.AcceptedConnections(), 6u);
    for (const httpfixture::RecordedRequest& request : closing.Requests())
        EXPECT_TRUE(request.HeaderValues("Connection").empty()) << "the client asks for nothing itself";
}

// A body that a transfer gave up on still holds unread bytes: its
// connection must close, or the next response would begin with them.
TEST_F(ConnectionReuse, AConnectionLeftInTheMiddleOfABodyIsNotReused)
{
    Serve(server_);
    server_.Route("/large", Reply::Generated(10 << 20));
    server_.Route("/long-text", Reply::Chunked({std::string(kMaxTextBytes, 'x'), std::string(100000, 'y')}));
    const struct {
        const char* name;
        std::function<bool()> abandon;  // true when the transfer failed
    } cases[] = {
        {"a file past its maximum",
         [&] { return DownloadUrlToFile(server_.Url("/large").c_str(), target_.c_str(), 1000) == -1; }},
        {"a text past the limit", [&] { return FetchUrlText(server_.Url("/long-text").c_str()) == "Error"; }},
    };
    for (const auto& row : cases) {
        ASSERT_EQ(FetchUrlText(server_.Url("/text").c_str()), "text");
        const size_t before = server_.AcceptedConnections();
        EXPECT_TRUE(row.abandon()) << row.name;
        EXPECT_TRUE((Served{server_, target_}.SixTransfers())) << row.name;
        EXPECT_EQ(server_.AcceptedConnections(), before + 1) << row.name << ": the pooled connection is given up, one new one then reused";
    }
}
