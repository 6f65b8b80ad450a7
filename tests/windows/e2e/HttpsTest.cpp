// Whole runs over https through WinInet, with the certificate of the server
// that sends the release right or wrong in each way that matters. nginx
// with TLS (tests/https/https-servers.sh) answers for the fixture's server
// on one port for each way; the program's endpoint is on the port whose
// certificate is right, and the reply it sends offers a list, and files,
// on the row's port. The test authority is trusted as Windows trusts one:
// in the machine's store of root authorities, for the test's time alone.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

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

// Nothing is installed and the record keeps its version.
TEST_F(Https, AReleaseFromAServerWhoseCertificateOrAnswerCannotBeTrustedFailsTheRun)
{
    ASSERT_TRUE(authority.Added());
    const struct {
        const char* name;
        int port;  // after the endpoint's
    } servers[] = {
        {"a certificate from an authority nobody trusts", 1},
        {"a certificate for another host name", 2},
        {"an expired certificate", 3},
        {"a redirect from https to http, where the server answers", 4},
    };
    for (const auto& row : servers) {
        SCOPED_TRACE(row.name);
        NewInstallation();
        ServeReleaseFrom(row.port);

        const e2e::DialogProbe dialog = StartProgram(TAVRO_E2E_UPDATER_HTTPS);
        ASSERT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_EQ(dialog.Text(IDC_STATUS), "更新失败,请检测网络是否正常!");
        EXPECT_EQ(InstalledNames(), std::vector<std::string>{});
        EXPECT_EQ(RecordedVersion(), "2.0.0.0");
        EXPECT_TRUE(CloseProgram(dialog));
    }
}

}  // namespace
