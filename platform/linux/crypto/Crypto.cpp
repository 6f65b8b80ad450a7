// The cryptographic primitives over OpenSSL's libcrypto.
#include "Crypto.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <vector>

namespace crypto {

namespace {

// Fetched once for the process: the implicit fetch of EVP_sha256() looks
// the algorithm up in the provider store again on every initialisation, a
// few microseconds for every file of an update.
const EVP_MD* Sha256Method()
{
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return method;
}

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    bool failed = false;
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
    state_->context = EVP_MD_CTX_new();
    state_->failed = state_->context == nullptr || Sha256Method() == nullptr ||
                     EVP_DigestInit_ex(state_->context, Sha256Method(), nullptr) != 1;
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::Update(const void* data, size_t size)
{
    if (!state_->failed && size > 0)
        state_->failed = EVP_DigestUpdate(state_->context, data, size) != 1;
}

std::optional<Sha256Digest> Sha256::Finish()
{
    Sha256Digest digest{};
    unsigned int length = 0;
    if (state_->failed || EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
        ERR_clear_error();
        state_->failed = true;
        return std::nullopt;
    }
    state_->failed = true;  // finished: a second Finish has nothing to give
    return digest;
}

namespace {

// The key as OpenSSL holds it, or null when it is no point of P-256.
EVP_PKEY* ImportPublicKey(const P256PublicKey& key)
{
    if (key[0] != 0x04)
        return nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    if (context == nullptr)
        return nullptr;
    char group[] = "prime256v1";
    unsigned char point[sizeof key];
    std::copy(key.begin(), key.end(), point);
    OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY* imported = nullptr;
    if (EVP_PKEY_fromdata_init(context) != 1 ||
        EVP_PKEY_fromdata(context, &imported, EVP_PKEY_PUBLIC_KEY, parameters) != 1)
        imported = nullptr;
    EVP_PKEY_CTX_free(context);
    return imported;
}

// r || s in the DER form OpenSSL verifies; empty when it cannot be formed.
std::vector<unsigned char> DerSignature(const P256Signature& signature)
{
    ECDSA_SIG* parsed = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    std::vector<unsigned char> der;
    if (parsed != nullptr && r != nullptr && s != nullptr && ECDSA_SIG_set0(parsed, r, s) == 1) {
        r = s = nullptr;  // owned by `parsed` now
        const int length = i2d_ECDSA_SIG(parsed, nullptr);
        if (length > 0) {
            der.resize(static_cast<size_t>(length));
            unsigned char* out = der.data();
            i2d_ECDSA_SIG(parsed, &out);
        }
    }
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(parsed);
    return der;
}

}  // namespace

bool VerifyP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature)
{
    EVP_PKEY* publicKey = ImportPublicKey(key);
    const std::vector<unsigned char> der = DerSignature(signature);
    bool verified = false;
    if (publicKey != nullptr && !der.empty()) {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(publicKey, nullptr);
        verified = context != nullptr && EVP_PKEY_verify_init(context) == 1 &&
                   EVP_PKEY_CTX_set_signature_md(context, EVP_sha256()) == 1 &&
                   EVP_PKEY_verify(context, der.data(), der.size(), digest.data(), digest.size()) == 1;
        EVP_PKEY_CTX_free(context);
    }
    EVP_PKEY_free(publicKey);
    // A refused key or signature leaves its reasons in this thread's queue.
    ERR_clear_error();
    return verified;
}

}  // namespace crypto
