// The two cryptographic questions the updater asks, answered by each
// platform's own vetted library (OpenSSL's libcrypto on Linux, CNG's BCrypt
// on Windows): the SHA-256 of some bytes, and whether an ECDSA P-256
// signature over a SHA-256 digest verifies under a public key. Nothing here
// signs: a client only verifies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace crypto {

using Sha256Digest = std::array<uint8_t, 32>;
// The uncompressed point: 0x04, then X and Y, 32 bytes each, big-endian.
using P256PublicKey = std::array<uint8_t, 65>;
// r, then s, 32 bytes each, big-endian.
using P256Signature = std::array<uint8_t, 64>;

// SHA-256 over bytes fed in pieces, without keeping them.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, size_t size);
    // The digest of everything fed so far; nullopt when the platform could
    // not compute it. Ends the hash: nothing may be fed after it.
    std::optional<Sha256Digest> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether `signature` is the signature of `digest` under `key`. False for
// a key that is no point of the curve and for a malformed signature alike.
bool VerifyP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature);

}  // namespace crypto
