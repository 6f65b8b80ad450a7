// What the network and its servers do wrong, against the test server, one
// row each: how the transfer ends, what the log would give as its cause,
// and that it ends at all (a transfer that did not would hang the test
// until its time-out, the servers holding on for an hour).
#include "HttpTransfer.h"
#include "LoopbackTest.h"
#include "TempDir.h"
#include "TransferCauses.h"
#include "TransferLimits.h"
#include "TransferTesting.h"

#include <chrono>
#include <string>
#include <vector>

using httpfixture::Reply;
using nettest::LoopbackTest;
using testsupport::ReadFile;

namespace {

using namespace std::chrono_literals;

class TakeAnything : public BodyCheck {
public:
    bool Take(const char*, DWORD) override { return true; }
    bool Passed(bool complete) override { return complete; }
};

// The longest silence scaled down for a scope.
class ScopedMaxSilence {
public:
    explicit ScopedMaxSilence(DWORD ms) { transfer_testing::SetMaxSilence(ms); }
    ~ScopedMaxSilence() { transfer_testing::SetMaxSilence(kMaxSilenceMs); }
    ScopedMaxSilence(const ScopedMaxSilence&) = delete;
    ScopedMaxSilence& operator=(const ScopedMaxSilence&) = delete;
};

enum class Fetch { Reply, List, File };

const char* nameOf(Fetch fetch)
{
    return fetch == Fetch::Reply ? "the reply" : fetch == Fetch::List ? "the list" : "a file";
}

class NetworkFault : public LoopbackTest {
protected:
    // The body as the run's fetch of that kind takes it, or "<failed>".
    std::string fetch(Fetch kind, const std::string& path, TransferReport& report)
    {
        const CString url = server_.Url(path).c_str();
        if (kind == Fetch::Reply) {
            const CString text = FetchUrlText(url, &report);
            return text == "Error" ? "<failed>" : std::string(text);
        }
        TakeAnything anything;
        const int result = kind == Fetch::List ? DownloadTextToFile(url, target_.c_str(), kMaxListBytes, anything, &report)
                                               : DownloadUrlToFile(url, target_.c_str(), kNoSizeLimit, anything, &report);
        return result == 0 ? ReadFile(target_) : "<failed>";
    }

    testsupport::TempDir dir_;
    const std::string target_ = dir_ / "body";
};

TEST_F(NetworkFault, EachFaultEndsTheTransferAsItMustAndTheLogNamesItsCause)
{
    const std::string list = "[Version]\r\nMaxF=1\r\nf1=http://x/a.dll\r\nVer=2.1.0.0\r\n";
    const std::string file = httpfixture::GeneratedBody(300000);
    const std::string part(20000, 'p');
    server_.Route("/loop", Reply::Redirect("/loop"));
    const struct {
        const char* name;
        Fetch kind;
        Reply reply;
        std::string body;     // what arrives, or "<failed>"
        std::string failure;  // TransferFailure, as the log gives it
    } rows[] = {
        {"a reply in gzip", Fetch::Reply, Reply::Encoded("gzip", "#2.1.0.0#http://x/list.ini#"),
         "#2.1.0.0#http://x/list.ini#", ""},
        {"a list in deflate", Fetch::List, Reply::Encoded("deflate", list), list, ""},
        {"a file in gzip, unasked", Fetch::File, Reply::Encoded("gzip", file), file, ""},
        {"a reply in an encoding the client cannot decode", Fetch::Reply, Reply::Encoded("br", "\x0b\x02\x80"),
         "<failed>", "an encoding that cannot be decoded (br)"},
        {"a file in an encoding the client cannot decode", Fetch::File, Reply::Encoded("x-compress", file),
         "<failed>", "an encoding that cannot be decoded (x-compress)"},
        {"a redirect loop", Fetch::Reply, Reply::Redirect("/loop"), "<failed>", "too many redirects (more than 10)"},
        {"a server that stalls for ever mid-body", Fetch::File, Reply::Stall(part, nettest::kUntilServerStops),
         "<failed>", "the server stopped sending (no byte for 2 s)"},
        {"a first byte after a second", Fetch::File, Reply::BodyAfter(file, 1s), file, ""},
    };
    ScopedMaxSilence silence(2000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server_.Route("/fault", row.reply);
        const size_t before = server_.Requests().size();
        TransferReport report;
        const std::string body = fetch(row.kind, "/fault", report);
        // Compared whole, shown by their sizes and starts.
        EXPECT_TRUE(body == row.body) << nameOf(row.kind) << ": " << body.size() << " bytes \"" << body.substr(0, 16)
                                      << "\", not " << row.body.size();
        EXPECT_EQ(TransferFailure(report), row.failure);
        // Texts are asked for in gzip, files never: they are compressed already.
        const std::vector<httpfixture::RecordedRequest> requests = server_.Requests();
        ASSERT_GT(requests.size(), before);
        EXPECT_EQ(requests[before].HeaderValues("Accept-Encoding"),
                  row.kind == Fetch::File ? std::vector<std::string>{} : std::vector<std::string>{"gzip"});
    }
}

// The redirect loop's eleventh redirect is not followed.
TEST_F(NetworkFault, ARedirectChainEndsAfterTenRedirectsEachOfThemReported)
{
    for (int hop = 0; hop < 12; ++hop)
        server_.Route("/hop" + std::to_string(hop), Reply::Redirect("/hop" + std::to_string(hop + 1)));
    server_.Route("/hop10", Reply::Body("ten redirects away"));
    TransferReport report;
    EXPECT_EQ(FetchUrlText(server_.Url("/hop0").c_str(), &report), "ten redirects away");
    ASSERT_EQ(report.redirects.size(), 10u);
    EXPECT_EQ(report.redirects[0].from, server_.Url("/hop0"));
    EXPECT_EQ(report.redirects[0].status, 302u);
    EXPECT_EQ(report.redirects[9].to, server_.Url("/hop10"));
    EXPECT_EQ(report.url, server_.Url("/hop10"));

    server_.Route("/hop10", Reply::Redirect("/hop11"));
    server_.Route("/hop11", Reply::Body("eleven redirects away"));
    const size_t before = server_.Requests().size();
    EXPECT_EQ(FetchUrlText(server_.Url("/hop0").c_str(), &report), "Error");
    EXPECT_EQ(report.end, TransferReport::End::TooManyRedirects);
    EXPECT_EQ(server_.Requests().size(), before + 11);
}

}  // namespace
