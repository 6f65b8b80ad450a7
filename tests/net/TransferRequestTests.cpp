// What both transfer operations send, and how they take the response status.
#include "HttpTransfer.h"
#include "LoopbackTest.h"
#include "ScopedMinimumSpeed.h"
#include "TempDir.h"

#include <functional>
#include <regex>
#include <string>

using httpfixture::Reply;
using nettest::LoopbackTest;
using testsupport::ReadFile;
using testsupport::WriteFile;

class Transfer : public LoopbackTest {
protected:
    testsupport::TempDir dir_;
    const std::string target_ = dir_ / "f1.dat";
};

TEST_F(Transfer, BothOperationsSendAcceptAnythingAndAnAgentNumber)
{
    server_.Route("/index.asp", Reply::Body("#2.1.0.0#http://x/list.ini#"));
    const struct {
        const char* name;
        std::function<void()> transfer;
    } cases[] = {
        {"FetchUrlText", [&] { FetchUrlText(server_.Url("/index.asp?action=Auto").c_str()); }},
        {"DownloadUrlToFile",
         [&] { DownloadUrlToFile(server_.Url("/index.asp?action=Auto").c_str(), target_.c_str()); }},
    };
    for (const auto& row : cases) {
        size_t before = server_.Requests().size();
        row.transfer();
        auto requests = server_.Requests();
        ASSERT_EQ(requests.size(), before + 1) << row.name;
        const auto& request = requests.back();
        EXPECT_EQ(request.method, "GET") << row.name;
        EXPECT_EQ(request.path, "/index.asp") << row.name;
        EXPECT_EQ(request.query, "action=Auto") << row.name;
        EXPECT_EQ(request.HeaderValues("Accept"), std::vector<std::string>{"*/*"}) << row.name;
        EXPECT_EQ(request.HeaderValues("Pragma"), std::vector<std::string>{"no-cache"}) << row.name;
        auto agents = request.HeaderValues("User-Agent");
        ASSERT_EQ(agents.size(), 1u) << row.name;
        EXPECT_TRUE(std::regex_match(agents[0], std::regex("Agent-?[0-9]{1,10}"))) << row.name << ": " << agents[0];
    }
}

TEST_F(Transfer, AStatusOf400OrAboveIsAFailure)
{
    server_.Route("/200", Reply::Body("payload"));
    server_.Route("/204", Reply::Body("", 204));
    server_.Route("/301", Reply::Redirect("/200", 301));
    server_.Route("/302", Reply::Redirect("/404", 302));
    server_.Route("/399", Reply::Body("payload", 399));
    server_.Route("/400", Reply::Body("bad request page", 400));
    server_.Route("/404", Reply::Body("not found page", 404));
    server_.Route("/500", Reply::Body("server error page", 500));
    const struct {
        const char* path;
        const char* text;  // FetchUrlText's result
        int result;        // DownloadUrlToFile's
        const char* file;  // the target afterwards
    } cases[] = {
        {"/200", "payload", 0, "payload"},
        {"/204", "", 0, ""},
        {"/301", "payload", 0, "payload"},
        {"/302", "Error", -1, "old"},
        {"/399", "payload", 0, "payload"},
        {"/400", "Error", -1, "old"},
        {"/404", "Error", -1, "old"},
        {"/500", "Error", -1, "old"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(FetchUrlText(server_.Url(row.path).c_str()), row.text) << row.path;
        WriteFile(target_, "old");
        EXPECT_EQ(DownloadUrlToFile(server_.Url(row.path).c_str(), target_.c_str()), row.result) << row.path;
        EXPECT_EQ(ReadFile(target_), row.file) << row.path;
    }
}

// A connection closed before the announced length is a failed transfer,
// whether or not the platform's reads report it.
TEST_F(Transfer, ABodyShortOfItsAnnouncedLengthFailsBothOperations)
{
    server_.Route("/cut", Reply::CutShort("#2.1.0.0#http://x/l", 1000));
    EXPECT_EQ(FetchUrlText(server_.Url("/cut").c_str()), "Error");
    WriteFile(target_, "old contents");
    EXPECT_EQ(DownloadUrlToFile(server_.Url("/cut").c_str(), target_.c_str()), -1);
    EXPECT_EQ(ReadFile(target_), "old contents");
    EXPECT_FALSE(testsupport::Exists(target_ + ".part"));
}

// The limit scaled down: at least 1000 bytes in every 300 ms.
TEST_F(Transfer, ABodySlowerThanTheMinimumSpeedFailsBothOperations)
{
    using namespace std::chrono_literals;
    nettest::ScopedMinimumSpeed minimum(300, 1000);
    const struct {
        const char* name;
        Reply reply;
        bool passes;
    } cases[] = {
        {"50 bytes every 100 ms", Reply::Chunked(std::vector<std::string>(12, std::string(50, 't')), 100ms), false},
        {"2000 bytes every 100 ms", Reply::Chunked(std::vector<std::string>(12, std::string(2000, 'f')), 100ms), true},
        {"slow but over within the first window", Reply::Chunked({"ab", "cd"}, 100ms), true},
    };
    for (const auto& row : cases) {
        server_.Route("/slow", row.reply);
        EXPECT_EQ(FetchUrlText(server_.Url("/slow").c_str()) != "Error", row.passes) << row.name;
        WriteFile(target_, "old");
        EXPECT_EQ(DownloadUrlToFile(server_.Url("/slow").c_str(), target_.c_str()), row.passes ? 0 : -1) << row.name;
        EXPECT_EQ(ReadFile(target_) != "old", row.passes) << row.name;
    }
}
