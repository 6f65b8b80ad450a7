// Whole runs over https, with the certificate of the server that sends the
// files right or wrong in each way that matters. nginx with TLS
// (https-servers.sh) answers for the fixture's server on one port for each
// way; the program's endpoint is on the port whose certificate is right,
// and the list it offers names files on the row's port. The test authority
// is trusted as a deployment adds one (with-test-authority.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunFixture.h"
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

// Nothing is installed and the record keeps its version. A certificate
// that is refused stops the request before it is sent.
TEST_F(HttpsRun, FilesFromAServerWhoseCertificateOrAnswerCannotBeTrustedFailTheRun)
{
    const struct {
        const char* name;
        int port;  // after the endpoint's
        bool fileRequested;
    } servers[] = {
        {"a certificate from an authority nobody trusts", 1, false},
        {"a certificate for another host name", 2, false},
        {"an expired certificate", 3, false},
        {"a redirect from https to http, where the server answers", 4, true},
    };
    for (const auto& row : servers) {
        SCOPED_TRACE(row.name);
        NewMachine();
        ServeReleaseWithFilesFrom(row.port);
        const size_t requestsBefore = RequestedPaths().size();

        const testsupport::RunOutcome run = Run();
        EXPECT_EQ(testsupport::EndStatus(run), "1006 text 更新失败,请检测网络是否正常!");
        EXPECT_EQ(InstalledNames(), std::vector<std::string>{});
        EXPECT_EQ(recordedVersion(record), "2.0.0.0");
        EXPECT_EQ(FileRequestedAfter(requestsBefore), row.fileRequested);
    }
}

}  // namespace
