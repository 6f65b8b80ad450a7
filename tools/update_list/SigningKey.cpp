#include "update_list/SigningKey.h"

#include "update_list/UpdateList.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace update_list {

struct SigningKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

std::runtime_error OpenSslFailure(const std::string& what)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char reason[256] = "no reason given";
    if (code != 0)
        ERR_error_string_n(code, reason, sizeof reason);
    return std::runtime_error(what + ": " + reason);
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
    BIO* file = BIO_new_file(path.c_str(), "r");
    if (file == nullptr)
        throw OpenSslFailure("cannot read the signing key " + path);
    auto key = std::make_unique<Key>();
    key->pkey = PEM_read_bio_PrivateKey(file, nullptr, nullptr, nullptr);
    BIO_free(file);
    if (key->pkey == nullptr) {
        ERR_clear_error();
        throw std::runtime_error(path + " holds no private key in PEM");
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
