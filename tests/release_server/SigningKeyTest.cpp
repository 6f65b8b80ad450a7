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

TEST(SigningKey, RefusesWhatIsNoP256PrivateKey)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "empty.pem", "");
    testsupport::WriteFile(dir / "public.pem", "-----BEGIN PUBLIC KEY-----\n"
                                               "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEQcjAijrDo4mOtCCkZVBM7b31g6ue\n"
                                               "VpS00N+ZKBXT3jPuzGt1e5u2imLYFEtv4uJhsEZmctkd8R2WrgjiugmdHg==\n"
                                               "-----END PUBLIC KEY-----\n");
    // A P-384 key, as `openssl ecparam -name secp384r1 -genkey -noout` writes it.
    testsupport::WriteFile(dir / "p384.pem", "-----BEGIN EC PRIVATE KEY-----\n"
                                             "MIGkAgEBBDCDiZuHqbOtfbNOCqdAlfhDq8k64Iei4pJuphYaBQO1qLRpsl6ery5/\n"
                                             "VGcEixu1QZ2gBwYFK4EEACKhZANiAAR+KwQ5VyNh+NNcqCnB2XNTNxGofMTNdYZe\n"
                                             "pkDi4kgz8oO1g2xMCVgkhmIr3wPdBf6VMf66wDYFd9RlIuwn4vLb0fYVIF03Xl2c\n"
                                             "5WQ9JllolZxidRfbsLdY63VA0xhkF0w=\n"
                                             "-----END EC PRIVATE KEY-----\n");
    EXPECT_NE(RefusalOf(dir / "absent.pem").find("cannot read the signing key"), std::string::npos);
    EXPECT_NE(RefusalOf(dir / "empty.pem").find("holds no private key"), std::string::npos);
    EXPECT_NE(RefusalOf(dir / "public.pem").find("holds no private key"), std::string::npos);
    EXPECT_NE(RefusalOf(dir / "p384.pem").find("is no P-256 (prime256v1) key"), std::string::npos);
}
