// Whole runs over https, with the certificate of the server that sends the
// files right or wrong in each way that matters, and the faults of servers
// and networks that a run must survive. nginx with TLS (https-servers.sh)
// answers for the fixture's server on one port for each way; the program's
// endpoint is on the port whose certificate is right, and the list it
// offers names files on the row's port. The test authority is trusted as a
// deployment adds one (with-test-authority.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "TransferLimits.h"
#include "TransferTesting.h"
#include "update_list/UpdateList.h"

namespace {

using testsupport::ReleaseFile;

const std::vector<ReleaseFile> kFiles = {{"a.dll", std::string("dll\0bytes", 9)}, {"b.exe", std::string(40000, 'b')}};

std::string portUrl(int offset, const std::string& path)
{
    return "https://localhost:" + std::to_string(TAVRO_HTTPS_FIRST_PORT + offset) + path;
}

std::string recordedVersion(const std::string& record)
{
    char version[MAX_PATH] = {};
    GetPrivateProfileStringA("Version", "Ver", "<none>", version, sizeof version, record.c_str());
    return version;
}

class HttpsRun : public testsupport::RunFixture {
protected:
    // The release 2.0.1.0 of kFiles: its reply and list from the endpoint's
    // port, its files from the port `filesOffset` after it.
    void ServeReleaseWithFilesFrom(int filesOffset)
    {
        update_list::UpdateList list{{}, std::string("2.0.1.0")};
        for (const ReleaseFile& file : kFiles) {
            list.files.push_back(update_list::DescribedFile(portUrl(filesOffset, "/files/" + file.name), file.bytes));
            server.Route("/files/" + file.name, httpfixture::Reply::Body(file.bytes));
        }
        ReplyVersion(update_list::VersionReply("2.0.1.0", portUrl(0, "/list.ini")));
        server.Route("/list.ini", httpfixture::Reply::Body(update_list::ListText(list)));
    }

    // A machine that has never run the program, for the next row. The
    // install directory is the current one: emptied, not replaced.
    void NewMachine()
    {
        for (const auto& entry : std::filesystem::directory_iterator(install))
            std::filesystem::remove_all(entry.path());
        std::filesystem::remove(record);
    }

    // Whether the server was asked for a file after its first `skipped`
    // requests, by any way.
    bool FileRequestedAfter(size_t skipped) const
    {
        const std::vector<std::string> paths = RequestedPaths();
        for (size_t i = skipped; i < paths.size(); ++i)
            if (paths[i].rfind("/files/", 0) == 0)
                return true;
        return false;
    }
};

TEST_F(HttpsRun, AReleaseServedWithATrustedCertificateInstalls)
{
    ServeReleaseWithFilesFrom(0);
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(testsupport::EndStatus(run), "1006 text 程序已经更新完成!(100%)");
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"a.dll", "b.exe"}));
    EXPECT_EQ(testsupport::ReadFile(install + "/b.exe"), kFiles[1].bytes);
    EXPECT_EQ(recordedVersion(record), "2.0.1.0");
}

// Each row ends the run (a run that did not would hang the test until its
// time-out), in the end state it must, with the log naming the cause. A
// certificate that is refused stops the request before it is sent; a
// redirect to http is refused before the plain request goes out.
TEST_F(HttpsRun, EachNetworkFaultEndsTheRunAsItMustAndTheLogNamesItsCause)
{
    using namespace std::chrono_literals;
    const char* const done = "1006 text 程序已经更新完成!(100%)";
    const char* const failed = "1006 text 更新失败,请检测网络是否正常!";
    const struct {
        const char* name;
        int port;                       // of the files, after the endpoint's
        std::function<void()> arrange;  // after the release is served
        const char* status;
        const char* logged;  // a part of the log
    } rows[] = {
        {"a reply, a list and a file that the server encodes", 0,
         [&] {
             ReplyVersion(update_list::VersionReply("2.0.1.0", portUrl(0, "/list.ini")));
             server.Route("/index.asp", httpfixture::Reply::Encoded(
                                            "gzip", update_list::VersionReply("2.0.1.0", portUrl(0, "/list.ini"))));
             update_list::UpdateList list{{}, std::string("2.0.1.0")};
             for (const ReleaseFile& file : kFiles)
                 list.files.push_back(update_list::DescribedFile(portUrl(0, "/files/" + file.name), file.bytes));
             server.Route("/list.ini", httpfixture::Reply::Encoded("deflate", update_list::ListText(list)));
             server.Route("/files/b.exe", httpfixture::Reply::Encoded("gzip", kFiles[1].bytes));
         },
         done, "status 200, 40000 bytes"},
        {"a reply in an encoding the client cannot decode", 0,
         [&] { server.Route("/index.asp", httpfixture::Reply::Encoded("br", "\x0b\x02\x80")); }, failed,
         "failed: an encoding that cannot be decoded (br)"},
        {"a certificate from an authority nobody trusts", 1, [] {}, failed,
         ": no response (the server's certificate is from an unknown authority)"},
        {"a certificate for another host name", 2, [] {}, failed,
         ": no response (the server's certificate is for another host name)"},
        {"an expired certificate", 3, [] {}, failed, ": no response (the server's certificate has expired)"},
        {"a redirect from https to http", 4, [] {}, failed,
         "status 302, redirected to \"http://localhost:"},
        {"a redirect loop", 0, [&] { server.Route("/files/b.exe", httpfixture::Reply::Redirect("/files/b.exe")); },
         failed, "failed: too many redirects (more than 10)"},
        {"a server that stalls for ever mid-body", 0,
         [&] { server.Route("/files/b.exe", httpfixture::Reply::Stall(std::string(20000, 'b'), std::chrono::hours(1))); },
         failed, "failed: the server stopped sending (no byte for 2 s)"},
        {"a first byte late but within the bounds", 0,
         [&] { server.Route("/files/b.exe", httpfixture::Reply::BodyAfter(kFiles[1].bytes, 1s)); }, done,
         "status 200, 40000 bytes"},
    };
    transfer_testing::SetMaxSilence(2000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NewMachine();
        ServeReleaseWithFilesFrom(row.port);
        row.arrange();
        const size_t requestsBefore = RequestedPaths().size();

        const testsupport::RunOutcome run = Run();
        ASSERT_TRUE(run.workerEnded);
        EXPECT_EQ(testsupport::EndStatus(run), row.status);
        const std::string log = testsupport::ReadFile(temp + "/TAVROUpdate.log");
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        if (std::string(row.status) == done) {
            EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"a.dll", "b.exe"}));
            EXPECT_EQ(recordedVersion(record), "2.0.1.0");
        } else {
            EXPECT_EQ(InstalledNames(), std::vector<std::string>{});
            EXPECT_EQ(recordedVersion(record), "2.0.0.0");
        }
        if (row.port == 4) {
            EXPECT_FALSE(FileRequestedAfter(requestsBefore)) << "the http server was asked";
        }
    }
    transfer_testing::SetMaxSilence(kMaxSilenceMs);
}

}  // namespace
