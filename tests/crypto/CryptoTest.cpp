// The platform's cryptography against known answers: the same table runs on
// Linux (OpenSSL) and under Wine (BCrypt).
#include "Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns each pair of digits into a byte, so "04ff" gives 0x04 and 0xff. An odd last digit is
// dropped, and a pair such as "zz" makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A wrong length fails the test but does not stop it: the bytes that fit are copied and the rest
// stay zero.
template <size_t N>
std::array<uint8_t, N> ArrayFromHex(const std::string& hex)
{
    const std::vector<uint8_t> bytes = FromHex(hex);
    std::array<uint8_t, N> array{};
    EXPECT_EQ(bytes.size(), N) << hex;
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), array.begin());
    return array;
}

// Writes the high half of each byte first, in lower case like the expected digests: 0x0b becomes
// "0b".
std::string Hex(const crypto::Sha256Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// If Finish gives nothing, the failure is recorded and a digest of zeros is returned, so the
// caller's comparison still runs.
crypto::Sha256Digest Sha256Of(const std::string& bytes)
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    const auto digest = hash.Finish();
    EXPECT_TRUE(digest.has_value());
    return digest.value_or(crypto::Sha256Digest{});
}

// tests/keys/test-only-publisher.pub, and a signature made with its private
// half by `openssl dgst -sha256 -sign`, turned from DER into r || s.
const std::string kMessage = "TAVROUpdate signs its releases";
// 65 bytes: the tag 04 of an uncompressed point, then 32 bytes of X and 32 of Y.
const std::string kPublisherKey =
    "0441c8c08a3ac3a3898eb420a465504cedbdf583ab9e5694b4d0df992815d3de33"
    "eecc6b757b9bb68a62d8144b6fe2e261b0466672d91df11d96ae08e2ba099d1e";
const std::string kStrangerKey =
    "0401eb3336d68578785152ceef76d5a110c7de0f99d86f523a0d84e78e3f8377c9"
    "c1d4ba1a338c1ab299fffe8070dcf2b809cf248e574a8183431d9e5d2b22fc77";
// The first 64 digits are r and the last 64 are s, each padded to 32 bytes, unlike DER, whose
// lengths vary.
const std::string kSignature =
    "067bad6df4263b933124cc186addae1bf6d1f22dcd111a9ab437bc3ef71196cc"
    "4aba7d73d3d9cffc89005125ca91c91c77857853b8a40be535a10c2899d5d34f";

}  // namespace

TEST(Sha256, GivesTheStandardsKnownAnswers)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* digest;
    };
    // The lengths exercise the padding. The 56-byte text needs 65 bytes with its marker and length
    // field, one more than a block holds. A million bytes fill exactly 15625 blocks, so the
    // padding gets a block of its own.
    const Case cases[] = {
        {"nothing", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million 'a's", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Sha256Of(c.bytes)), c.digest) << c.name;
}

TEST(Sha256, BytesFedInPiecesHashAsAWhole)
{
    const std::string bytes(1000000, 'a');
    crypto::Sha256 hash;
    size_t fed = 0;
    // Pieces of 1, 4, 13, 40, 121 and so on end at offsets 1, 5, 18, 58, 179, so they straddle the
    // 64-byte blocks. The thirteenth would be 797161 bytes and is cut to the 601426 left.
    for (size_t piece = 1; fed < bytes.size(); piece = piece * 3 + 1) {
        const size_t count = std::min(piece, bytes.size() - fed);
        hash.Update(bytes.data() + fed, count);
        fed += count;
    }
    // An empty piece must leave the hash as it was.
    hash.Update(bytes.data(), 0);
    const auto digest = hash.Finish();
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(Hex(*digest), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_FALSE(hash.Finish().has_value()) << "a finished hash gives nothing more";
}

TEST(VerifyP256, OnlyTheSignatureOfTheseBytesUnderThisKeyVerifies)
{
    // Counts bytes from 0 and bits from the lowest: byte 63, bit 0 of the signature turns its last
    // byte from 4f into 4e.
    const auto flipped = [](std::string hex, size_t byte, int bit) {
        auto bytes = FromHex(hex);
        bytes[byte] ^= static_cast<uint8_t>(1 << bit);
        std::string out;
        for (uint8_t b : bytes) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", b);
            out += pair;
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string message;
        std::string key;
        std::string signature;
        bool verifies;
    };
    // Byte 64 is the last of Y. The curve has at most two Y values for an X, Y and p - Y, and the
    // changed value is neither.
    const std::string offCurve = flipped(kPublisherKey, 64, 0);
    // The first row is the control: without it, a verifier that refuses everything would pass.
    // Each other row changes one input and keeps its length, except the longer message, which is
    // hashed anyway. In the signature, bytes 0 to 31 are r and 32 to 63 are s; in the key, byte 0
    // is the tag and 1 to 32 are X. The last letters "s" and "r" are 0x73 and 0x72, one bit apart.
    const Case cases[] = {
        {"the signed bytes", kMessage, kPublisherKey, kSignature, true},
        {"one bit flipped in the message", "TAVROUpdate signs its releaser", kPublisherKey, kSignature, false},
        {"one byte more in the message", kMessage + ".", kPublisherKey, kSignature, false},
        {"one bit flipped in r", kMessage, kPublisherKey, flipped(kSignature, 5, 3), false},
        {"one bit flipped in s", kMessage, kPublisherKey, flipped(kSignature, 63, 0), false},
        {"r and s swapped", kMessage, kPublisherKey, kSignature.substr(64) + kSignature.substr(0, 64), false},
        {"a signature of zeros", kMessage, kPublisherKey, std::string(128, '0'), false},
        {"another key", kMessage, kStrangerKey, kSignature, false},
        {"one bit flipped in X", kMessage, flipped(kPublisherKey, 10, 6), kSignature, false},
        {"a point off the curve (a bit of Y flipped)", kMessage, offCurve, kSignature, false},
        {"the compressed form's tag", kMessage, "02" + kPublisherKey.substr(2), kSignature, false},
        {"no tag of a point", kMessage, "05" + kPublisherKey.substr(2), kSignature, false},
        {"a key of zeros", kMessage, "04" + std::string(128, '0'), kSignature, false},
    };
    for (const Case& c : cases) {
        // VerifyP256 takes the digest, not the message, so each row's message is hashed here
        // first.
        EXPECT_EQ(crypto::VerifyP256(ArrayFromHex<65>(c.key), Sha256Of(c.message), ArrayFromHex<64>(c.signature)),
                  c.verifies)
            << c.name;
    }
}
