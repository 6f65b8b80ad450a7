// Whole runs over https through WinInet, with the certificate of the server
// that sends the release right or wrong in each way that matters, and the
// faults of servers and networks that a run must survive. nginx
// with TLS (tests/https/https-servers.sh) answers for the fixture's server
// on one port for each way; the program's endpoint is on the port whose
// certificate is right, and the reply it sends offers a list, and files,
// on the row's port. The test authority is trusted as Windows trusts one:
// in the machine's store of root authorities, for the test's time alone.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ReleaseRoutes.h"
#include "TempDir.h"
#include "UpdaterFixture.h"
#include "resource.h"

namespace {

std::string releaseDirectory() { return e2e::WindowsPath(TAVRO_E2E_RELEASE_DIR); }

std::string portUrl(int offset, const std::string& path)
{
    return "https://localhost:" + std::to_string(TAVRO_E2E_HTTPS_FIRST_PORT + offset) + path;
}

// The certificate of a PEM file in the local machine's root store, as an
// administrator adds one (certutil -addstore Root), until the end of the
// test. The store is the registry's, where such additions go.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const std::string& pemFile)
    {
        const std::string pem = testsupport::ReadFile(pemFile);
        DWORD size = 0;
        CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr);
        std::vector<BYTE> der(size);
        if (size == 0 ||
            !CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr))
            return;
        certificate_ = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
        HCERTSTORE root = openRoot();
        added_ = certificate_ != nullptr && root != nullptr &&
                 CertAddCertificateContextToStore(root, certificate_, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        if (root != nullptr)
            CertCloseStore(root, 0);
    }
    ~TrustedAuthority()
    {
        HCERTSTORE root = openRoot();
        if (added_ && root != nullptr) {
            PCCERT_CONTEXT stored =
                CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate_, nullptr);
            if (stored != nullptr)
                CertDeleteCertificateFromStore(stored);
        }
        if (root != nullptr)
            CertCloseStore(root, 0);
        if (certificate_ != nullptr)
            CertFreeCertificateContext(certificate_);
    }
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;

    bool Added() const { return added_; }

private:
    static HCERTSTORE openRoot()
    {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    }

    PCCERT_CONTEXT certificate_ = nullptr;
    bool added_ = false;
};

class Https : public e2e::UpdaterFixture {
protected:
    // The test release as 2.1.0.0: the reply from the endpoint's port, the
    // list and the files from the port `offset` after it.
    void ServeReleaseFrom(int offset)
    {
        const release_server::Release release =
            release_server::LoadRelease(releaseDirectory(), "2.1.0.0", portUrl(offset, ""));
        release_server::ServeRelease(server, release);
        ReplyVersion(update_list::VersionReply("2.1.0.0", release_server::ListUrl(release)));
    }

    TrustedAuthority authority{e2e::WindowsPath(TAVRO_E2E_TEST_AUTHORITY)};
};

TEST_F(Https, AReleaseServedWithATrustedCertificateInstalls)
{
    ASSERT_TRUE(authority.Added());
    ServeReleaseFrom(0);
    const e2e::DialogProbe dialog = StartProgram(TAVRO_E2E_UPDATER_HTTPS);
    ASSERT_TRUE(ClickStartAndWaitForTheEnd(dialog));
    EXPECT_EQ(dialog.Text(IDC_STATUS), "程序已经更新完成!(100%)");
    for (const char* name : {"TAVROSetUp.exe", "TAVROPlayer.dat"})
        EXPECT_TRUE(testsupport::ReadFile(Installed(name)) == testsupport::ReadFile(releaseDirectory() + "\\" + name))
            << name;
    EXPECT_EQ(RecordedVersion(), "2.1.0.0");
    // The setup program it opens must be done before the install directory
    // goes, or it hangs on to the directory and the test's output.
    EXPECT_TRUE(WaitForInstalled("TAVROSetUp.ran"));
    EXPECT_TRUE(CloseProgram(dialog));
}

// Each row ends the run (within the fixture's patience for a run: a run
// that hung would fail there), in the end state it must, with the log
// naming the cause. On a failure nothing is installed and the record keeps
// its version.
TEST_F(Https, EachNetworkFaultEndsTheRunAsItMustAndTheLogNamesItsCause)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(authority.Added());
    const std::string done = "程序已经更新完成!(100%)";
    const std::string failed = "更新失败,请检测网络是否正常!";
    const struct {
        const char* name;
        int port;  // of the list and the files, after the endpoint's
        std::function<void(const release_server::Release&)> arrange;  // after the release is served
        std::string status;
        const char* logged;  // a part of the log
    } rows[] = {
        {"a reply and a file that the server encodes", 0,
         [&](const release_server::Release& release) {
             server.Route("/index.asp", httpfixture::Reply::Encoded(
                                            "gzip", update_list::VersionReply("2.1.0.0", release_server::ListUrl(release))));
             const std::string path = release_server::FilePath(release, "TAVROPlayer.dat");
             server.Route(path, httpfixture::Reply::Encoded(
                                    "gzip", testsupport::ReadFile(releaseDirectory() + "\\TAVROPlayer.dat")));
         },
         done, "reply \"TAVRO#2.1.0.0#"},
        {"a reply in an encoding the client cannot decode", 0,
         [&](const release_server::Release&) {
             server.Route("/index.asp", httpfixture::Reply::Encoded("br", "\x0b\x02\x80"));
         },
         failed, "failed: an encoding that cannot be decoded (br)"},
        // Windows says ERROR_INTERNET_INVALID_CA, "from an unknown authority";
        // Wine's says ERROR_INTERNET_SEC_CERT_NO_REV, "could not be checked
        // for revocation", for a root it does not know.
        {"a certificate from an authority nobody trusts", 1, [](const release_server::Release&) {}, failed,
         ": no response (the server's certificate "},
        {"a certificate for another host name", 2, [](const release_server::Release&) {}, failed,
         ": no response (the server's certificate is for another host name)"},
        {"an expired certificate", 3, [](const release_server::Release&) {}, failed,
         ": no response (the server's certificate has expired)"},
        {"a redirect from https to http", 4, [](const release_server::Release&) {}, failed,
         "failed: redirected from https to http, not followed"},
        {"a redirect loop", 0,
         [&](const release_server::Release& release) {
             const std::string path = release_server::FilePath(release, "TAVROPlayer.dat");
             server.Route(path, httpfixture::Reply::Redirect(path));
         },
         failed, "failed: too many redirects (more than 10)"},
        {"a server that stalls for ever mid-body", 0,
         [&](const release_server::Release& release) {
             const std::string player = testsupport::ReadFile(releaseDirectory() + "\\TAVROPlayer.dat");
             server.Route(release_server::FilePath(release, "TAVROPlayer.dat"),
                          httpfixture::Reply::Stall(player.substr(0, player.size() / 2), std::chrono::hours(1)));
         },
         failed, "failed: the server stopped sending (no byte for 30 s)"},
        {"a first byte late but within the bounds", 0,
         [&](const release_server::Release& release) {
             server.Route(release_server::FilePath(release, "TAVROPlayer.dat"),
                          httpfixture::Reply::BodyAfter(
                              testsupport::ReadFile(releaseDirectory() + "\\TAVROPlayer.dat"), 2s));
         },
         done, "TAVROPlayer.dat\": status 200"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NewInstallation();
        const release_server::Release release =
            release_server::LoadRelease(releaseDirectory(), "2.1.0.0", portUrl(row.port, ""));
        release_server::ServeRelease(server, release);
        ReplyVersion(update_list::VersionReply("2.1.0.0", release_server::ListUrl(release)));
        row.arrange(release);
        const size_t requestsBefore = server.Requests().size();

        const e2e::DialogProbe dialog = StartProgram(TAVRO_E2E_UPDATER_HTTPS);
        ASSERT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_EQ(dialog.Text(IDC_STATUS), row.status);
        const std::string log = RunLog();
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        if (row.status == done) {
            EXPECT_EQ(RecordedVersion(), "2.1.0.0");
            EXPECT_TRUE(WaitForInstalled("TAVROSetUp.ran"));
        } else {
            EXPECT_EQ(InstalledNames(), std::vector<std::string>{});
            EXPECT_EQ(RecordedVersion(), "2.0.0.0");
        }
        if (row.port == 4) {
            const std::vector<httpfixture::RecordedRequest> requests = server.Requests();
            for (size_t i = requestsBefore; i < requests.size(); ++i)
                EXPECT_NE(requests[i].path, release_server::ListUrl(release).substr(portUrl(4, "").size()))
                    << "the http server was asked for the list";
        }
        EXPECT_TRUE(CloseProgram(dialog));
    }
}

}  // namespace
