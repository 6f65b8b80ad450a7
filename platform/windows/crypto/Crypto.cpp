// The cryptographic primitives over CNG (BCrypt), which every supported
// Windows has.
#include "Crypto.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <climits>

namespace crypto {

namespace {

// Opened once for the process and never closed: finding and loading a
// provider is slow enough that CNG's documentation asks for its handle to
// be kept, and a run hashes every file of an update. Null when it failed.
BCRYPT_ALG_HANDLE Sha256Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))
                   ? opened
                   : nullptr;
    }();
    return provider;
}

}  // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
    // No buffer for the hash object: CNG allocates it itself.
    const BCRYPT_ALG_HANDLE provider = Sha256Provider();
    state_->failed = provider == nullptr ||
                     !BCRYPT_SUCCESS(BCryptCreateHash(provider, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256()
{
    if (state_->hash != nullptr)
        BCryptDestroyHash(state_->hash);
}

void Sha256::Update(const void* data, size_t size)
{
    auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
    while (!state_->failed && size > 0) {
        const ULONG piece = static_cast<ULONG>(std::min<size_t>(size, ULONG_MAX));
        state_->failed = !BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, piece, 0));
        bytes += piece;
        size -= piece;
    }
}

std::optional<Sha256Digest> Sha256::Finish()
{
    Sha256Digest digest{};
    const bool finished =
        !state_->failed && BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), digest.size(), 0));
    state_->failed = true;  // a finished hash takes nothing more
    if (!finished)
        return std::nullopt;
    return digest;
}

bool VerifyP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature)
{
    if (key[0] != 0x04)
        return false;
    // BCRYPT_ECCPUBLIC_BLOB: the header, then X and Y without the 0x04.
    UCHAR blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
    const BCRYPT_ECCKEY_BLOB header = {BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::copy_n(reinterpret_cast<const UCHAR*>(&header), sizeof header, blob);
    std::copy(key.begin() + 1, key.end(), blob + sizeof header);

    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE publicKey = nullptr;
    bool verified = false;
    if (BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(
            BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &publicKey, blob, sizeof blob, 0))) {
        Sha256Digest hashed = digest;
        P256Signature signed_ = signature;
        // Only success counts: a failed check and a refused input alike.
        verified = BCryptVerifySignature(publicKey, nullptr, hashed.data(), hashed.size(), signed_.data(),
                                         signed_.size(), 0) == 0;
    }
    if (publicKey != nullptr)
        BCryptDestroyKey(publicKey);
    if (algorithm != nullptr)
        BCryptCloseAlgorithmProvider(algorithm, 0);
    return verified;
}

}  // namespace crypto
