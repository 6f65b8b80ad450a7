// The publisher's private key, which signs update lists: on Linux over
// OpenSSL, on Windows (for the tests' servers there) over BCrypt. Only the
// publisher's tools sign: a client only verifies.
#pragma once

#include <memory>
#include <string>

namespace update_list {

class SigningKey {
public:
    // The P-256 private key in the PEM file at `path`, as
    // `openssl ecparam -name prime256v1 -genkey -noout` writes it (or, on
    // Linux, in PKCS #8). Throws std::runtime_error, saying why, for anything else.
    static SigningKey FromPemFile(const std::string& path);

    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;
    ~SigningKey();

    // The public half in the form the client is built with
    // (UPDATE_PUBLIC_KEY): base64 of the uncompressed point 0x04 || X || Y.
    std::string PublicKeyText() const;

    // The ECDSA signature of SHA-256(`bytes`) as 64 bytes r || s. Throws
    // std::runtime_error when OpenSSL fails. Safe to call from several
    // threads at once.
    std::string Sign(const std::string& bytes) const;

private:
    struct Key;
    explicit SigningKey(std::unique_ptr<Key> key);
    std::unique_ptr<Key> key_;
};

// `listText` signed with `key`: its bytes, then the line "Sig=...".
std::string SignedListText(const std::string& listText, const SigningKey& key);

}  // namespace update_list
