// The publisher's key: read from its PEM file, printed in the form the
// client is built with, and signing lists that the client's own check
// accepts under that key only.
#include "ListSignature.h"
#include "TempDir.h"
#include "update_list/SigningKey.h"
#include "update_list/UpdateList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using update_list::SigningKey;

namespace {

const std::string kList = update_list::ListText({{{"http://u.example/a", 1, std::string(64, '0')}}, "2.0.1.0", 1900000000});

std::string RefusalOf(const std::string& path)
{
    try {
        SigningKey::FromPemFile(path);
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

}  // namespace

TEST(SigningKey, PrintsThePublicHalfAsTheClientIsBuiltWithIt)
{
    EXPECT_EQ(SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM).PublicKeyText(), TAVRO_TEST_PUBLISHER_KEY);
    EXPECT_EQ(SigningKey::FromPemFile(TAVRO_TEST_STRANGER_PEM).PublicKeyText(), TAVRO_TEST_STRANGER_KEY);
}

TEST(SigningKey, SignsListsThatVerifyUnderItsPublicHalfOnly)
{
    const SigningKey key = SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM);
    const std::string signedList = update_list::SignedListText(kList, key);
    EXPECT_EQ(signedList.substr(0, kList.size()), kList);
    EXPECT_EQ(CheckListSignature(signedList, TAVRO_TEST_PUBLISHER_KEY), Refusal::None);
    EXPECT_EQ(CheckListSignature(signedList, TAVRO_TEST_STRANGER_KEY), Refusal::SignatureInvalid);
    EXPECT_EQ(key.Sign(kList).size(), 64u);
}

TEST(SigningKey, SaysInWordsWhyAFileHoldsNoP256PrivateKey)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "empty.pem", "");
    testsupport::WriteFile(dir / "public.pem", "-----BEGIN PUBLIC KEY-----\n"
                                               "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEQcjAijrDo4mOtCCkZVBM7b31g6ue\n"
                                               "VpS00N+ZKBXT3jPuzGt1e5u2imLYFEtv4uJhsEZmctkd8R2WrgjiugmdHg==\n"
                                               "-----END PUBLIC KEY-----\n");
    // A P-256 key under the passphrase "secret", as `openssl ec -aes256` writes it.
    testsupport::WriteFile(dir / "encrypted.pem", "-----BEGIN EC PRIVATE KEY-----\n"
                                                  "Proc-Type: 4,ENCRYPTED\n"
                                                  "DEK-Info: AES-256-CBC,CBCA1D472629FF5D0E8F9506EC4C2DBA\n"
                                                  "\n"
                                                  "PjaZc+9T4EUFubCHrSakkMf+ipxAs4pRRZEGP7ZKEV8ThBFPZQbfnqZLm1JUzXSa\n"
                                                  "Gs/N1ciJA1eWpnSFUftvA9vYLT/yVGs4uLjRAx/gbzSGuygYcY4erdDDjuwJHZ5m\n"
                                                  "0KHERNXvMMxqOTihlrrh1k8P8J4dDHfdqsVpuXG3tow=\n"
                                                  "-----END EC PRIVATE KEY-----\n");
    // A P-384 key, as `openssl ecparam -name secp384r1 -genkey -noout` writes it.
    testsupport::WriteFile(dir / "p384.pem", "-----BEGIN EC PRIVATE KEY-----\n"
                                             "MIGkAgEBBDCDiZuHqbOtfbNOCqdAlfhDq8k64Iei4pJuphYaBQO1qLRpsl6ery5/\n"
                                             "VGcEixu1QZ2gBwYFK4EEACKhZANiAAR+KwQ5VyNh+NNcqCnB2XNTNxGofMTNdYZe\n"
                                             "pkDi4kgz8oO1g2xMCVgkhmIr3wPdBf6VMf66wDYFd9RlIuwn4vLb0fYVIF03Xl2c\n"
                                             "5WQ9JllolZxidRfbsLdY63VA0xhkF0w=\n"
                                             "-----END EC PRIVATE KEY-----\n");
    struct Case {
        const char* name;
        std::string path;
        std::string why;
    };
    const Case cases[] = {
        {"no file", dir / "absent.pem", "cannot read the signing key " + dir / "absent.pem" + ": no such file or directory"},
        {"a folder", dir.path().string(), "cannot read the signing key " + dir.path().string() + ": is a directory"},
        {"an empty file", dir / "empty.pem", dir / "empty.pem" + " holds no private key in PEM"},
        {"the public half", dir / "public.pem", dir / "public.pem" + " holds a public key; sign with the private key"},
        {"a key under a passphrase", dir / "encrypted.pem",
         dir / "encrypted.pem" + " holds a private key under a passphrase, which cannot be asked for here"},
        {"a key of another curve", dir / "p384.pem", dir / "p384.pem" + " is no P-256 (prime256v1) key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = RefusalOf(c.path);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        // Not OpenSSL's "error:1E08010C:DECODER routines::unsupported".
        EXPECT_EQ(why.find("error:"), std::string::npos) << why;
    }
}
