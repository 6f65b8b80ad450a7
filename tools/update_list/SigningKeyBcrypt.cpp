// The signing key on Windows, where the end-to-end tests serve signed
// releases from their own process: CNG (BCrypt) signs, and the key file is
// read in the one form `openssl ecparam -name prime256v1 -genkey -noout`
// writes (SEC1's ECPrivateKey with the curve named, which Wine's crypt32
// cannot decode, so its fixed layout is checked here byte for byte).
#include "update_list/SigningKey.h"

#include "Crypto.h"
#include "update_list/UpdateList.h"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace update_list {

namespace {

// The DER of a P-256 ECPrivateKey: its fixed bytes around the private
// scalar d and the uncompressed public point.
constexpr size_t kDerSize = 121;
constexpr std::array<BYTE, 7> kBeforeScalar = {0x30, 0x77, 0x02, 0x01, 0x01, 0x04, 0x20};
constexpr std::array<BYTE, 18> kBeforePoint = {0xa0, 0x0a, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d,
                                               0x03, 0x01, 0x07, 0xa1, 0x44, 0x03, 0x42, 0x00, 0x04};
constexpr size_t kScalarAt = kBeforeScalar.size();
constexpr size_t kPointAt = kScalarAt + 32 + kBeforePoint.size();  // X then Y, after the 0x04

bool HasFixedBytes(const std::vector<BYTE>& der)
{
    return der.size() == kDerSize && std::equal(kBeforeScalar.begin(), kBeforeScalar.end(), der.begin()) &&
           std::equal(kBeforePoint.begin(), kBeforePoint.end(), der.begin() + kScalarAt + 32);
}

}  // namespace

struct SigningKey::Key {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    std::array<BYTE, 64> point{};  // X, Y
    ~Key()
    {
        if (key != nullptr)
            BCryptDestroyKey(key);
        if (algorithm != nullptr)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::FromPemFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read the signing key " + path);
    std::ostringstream pem;
    pem << file.rdbuf();
    const std::string text = pem.str();

    DWORD size = 0;
    const bool isPem = text.find("-----BEGIN EC PRIVATE KEY-----") != std::string::npos &&
                       CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                                            nullptr, &size, nullptr, nullptr);
    std::vector<BYTE> der(size);
    if (!isPem || !CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                                        der.data(), &size, nullptr, nullptr) ||
        !HasFixedBytes(der))
        throw std::runtime_error(path + " is no P-256 private key as "
                                        "openssl ecparam -name prime256v1 -genkey -noout writes it");

    auto key = std::make_unique<Key>();
    std::copy_n(der.begin() + kPointAt, key->point.size(), key->point.begin());
    // BCRYPT_ECCPRIVATE_BLOB: the header, X, Y, then d.
    std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 96);
    const BCRYPT_ECCKEY_BLOB header = {BCRYPT_ECDSA_PRIVATE_P256_MAGIC, 32};
    std::copy_n(reinterpret_cast<const UCHAR*>(&header), sizeof header, blob.begin());
    std::copy(key->point.begin(), key->point.end(), blob.begin() + sizeof header);
    std::copy_n(der.begin() + kScalarAt, 32, blob.begin() + sizeof header + 64);
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&key->algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptImportKeyPair(key->algorithm, nullptr, BCRYPT_ECCPRIVATE_BLOB, &key->key, blob.data(),
                                            static_cast<ULONG>(blob.size()), 0)))
        throw std::runtime_error("BCrypt does not take the key in " + path);
    SecureZeroMemory(blob.data(), blob.size());
    return SigningKey(std::move(key));
}

std::string SigningKey::PublicKeyText() const
{
    return Base64('\x04' + std::string(key_->point.begin(), key_->point.end()));
}

std::string SigningKey::Sign(const std::string& bytes) const
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    std::optional<crypto::Sha256Digest> digest = hash.Finish();
    std::string rs(64, '\0');
    ULONG length = 0;
    if (!digest || !BCRYPT_SUCCESS(BCryptSignHash(key_->key, nullptr, digest->data(), digest->size(),
                                                  reinterpret_cast<UCHAR*>(rs.data()), 64, &length, 0)) ||
        length != 64)
        throw std::runtime_error("BCrypt cannot sign");
    return rs;
}

std::string SignedListText(const std::string& listText, const SigningKey& key)
{
    return WithSignatureLine(listText, key.Sign(listText));
}

}  // namespace update_list
