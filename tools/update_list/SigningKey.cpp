#include "update_list/SigningKey.h"

#include "update_list/UpdateList.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace update_list {

struct SigningKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

// OpenSSL's reason in words ("unsupported"), without its error code.
std::runtime_error OpenSslFailure(const std::string& what)
{
    const char* reason = ERR_reason_error_string(ERR_get_error());
    ERR_clear_error();
    return std::runtime_error(what + ": " + (reason != nullptr ? reason : "no reason given"));
}

// More than any PEM key, so that a device given as the key is not read
// for ever.
constexpr size_t kMostKeyFileBytes = 64 * 1024;

// The file's bytes; throws with the system's reason when it cannot be read.
std::string ReadKeyFile(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    std::string text;
    char buffer[4096];
    size_t count = 0;
    while (file && text.size() <= kMostKeyFileBytes && (count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, count);
    if (text.size() > kMostKeyFileBytes)
        throw std::runtime_error(path + " is no key file: it holds more than 64 KiB");
    if (!file || std::ferror(file.get())) {
        std::string reason = std::strerror(errno);
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        throw std::runtime_error("cannot read the signing key " + path + ": " + reason);
    }
    return text;
}

// Asked for when the key is kept under a passphrase, which the tool, run
// from a script, has no one to ask for: it declines, and says so.
int DeclinePassphrase(char*, int, int, void* asked)
{
    *static_cast<bool*>(asked) = true;
    return -1;
}

std::runtime_error NoPrivateKey(const std::string& path, const std::string& text, bool passphraseAsked)
{
    if (passphraseAsked)
        return std::runtime_error(path + " holds a private key under a passphrase, which cannot be asked for here; "
                                         "write it without one, to a file only you can read: "
                                         "openssl pkey -in " + path + " -out FILE");
    if (text.find("-----BEGIN PUBLIC KEY-----") != std::string::npos)
        return std::runtime_error(path + " holds a public key; sign with the private key, the file that begins "
                                         "with -----BEGIN EC PRIVATE KEY-----");
    return std::runtime_error(path + " holds no private key in PEM, the text that begins with "
                                     "-----BEGIN EC PRIVATE KEY-----; make one with "
                                     "openssl ecparam -name prime256v1 -genkey -noout -out FILE");
}

bool IsP256(EVP_PKEY* pkey)
{
    char group[64] = {};
    return EVP_PKEY_is_a(pkey, "EC") &&
           EVP_PKEY_get_utf8_string_param(pkey, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) == 1 &&
           std::string(group) == "prime256v1";
}

}  // namespace

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {}
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::FromPemFile(const std::string& path)
{
    const std::string text = ReadKeyFile(path);
    BIO* bytes = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (bytes == nullptr)
        throw OpenSslFailure("cannot read the signing key " + path);
    auto key = std::make_unique<Key>();
    bool passphraseAsked = false;
    key->pkey = PEM_read_bio_PrivateKey(bytes, nullptr, DeclinePassphrase, &passphraseAsked);
    BIO_free(bytes);
    if (key->pkey == nullptr) {
        ERR_clear_error();
        throw NoPrivateKey(path, text, passphraseAsked);
    }
    if (!IsP256(key->pkey))
        throw std::runtime_error(path + " is no P-256 (prime256v1) key; make one with "
                                        "openssl ecparam -name prime256v1 -genkey -noout -out FILE");
    // The public point as 0x04 || X || Y, whatever form the file kept it in.
    char uncompressed[] = "uncompressed";
    OSSL_PARAM form[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, uncompressed, 0),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_PKEY_set_params(key->pkey, form) != 1)
        throw OpenSslFailure("cannot read the public half of " + path);
    return SigningKey(std::move(key));
}

std::string SigningKey::PublicKeyText() const
{
    unsigned char point[65];
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key_->pkey, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length) != 1 ||
        length != sizeof point || point[0] != 0x04)
        throw OpenSslFailure("cannot take the public key");
    return Base64(std::string(reinterpret_cast<const char*>(point), sizeof point));
}

std::string SigningKey::Sign(const std::string& bytes) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::vector<unsigned char> der(EVP_PKEY_get_size(key_->pkey));
    size_t derLength = der.size();
    const bool signedBytes = context != nullptr &&
                             EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_->pkey) == 1 &&
                             EVP_DigestSign(context, der.data(), &derLength,
                                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!signedBytes)
        throw OpenSslFailure("cannot sign");

    const unsigned char* in = der.data();
    ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(derLength));
    std::string rs(64, '\0');
    auto* out = reinterpret_cast<unsigned char*>(rs.data());
    const bool split = signature != nullptr && BN_bn2binpad(ECDSA_SIG_get0_r(signature), out, 32) == 32 &&
                       BN_bn2binpad(ECDSA_SIG_get0_s(signature), out + 32, 32) == 32;
    ECDSA_SIG_free(signature);
    if (!split)
        throw OpenSslFailure("cannot read the signature");
    return rs;
}

std::string SignedListText(const std::string& listText, const SigningKey& key)
{
    return WithSignatureLine(listText, key.Sign(listText));
}

}  // namespace update_list
