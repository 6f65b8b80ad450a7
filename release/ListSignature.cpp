/*
 * Checks a list's signature over its raw bytes before anything else is read from them.
 * CheckListSignature decodes the built-in keys first, then splits off the last line, decodes the
 * signature from it and verifies the SHA-256 of what comes before against each key until one fits.
 * Each way to fail has its own Refusal, and the first one met is returned.
 */
#include "ListSignature.h"

#include "Base64.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kSignatureKey = "Sig=";

bool StartsWithSignatureKey(std::string_view line) { return line.substr(0, kSignatureKey.size()) == kSignatureKey; }

// Whether any line but the last begins with "Sig=": the signature is there,
// but not where it must be.
bool HasEarlierSignatureLine(std::string_view before)
{
    // The caller passes the last line too, having already found that it does not begin with the
    // key, so a match here is an earlier line.
    for (size_t start = 0; start < before.size();) {
        size_t end = before.find('\n', start);
        if (end == std::string_view::npos)
            end = before.size();
        if (StartsWithSignatureKey(before.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<crypto::P256PublicKey> DecodePublicKey(std::string_view text)
{
    auto key = DecodeBase64Exactly<65>(text);
    // An uncompressed point is the byte 0x04 followed by two coordinates of 32 bytes, 65 in all.
    if (!key || (*key)[0] != 0x04)
        return std::nullopt;
    return key;
}

std::optional<std::vector<crypto::P256PublicKey>> DecodePublicKeys(std::string_view publicKeys)
{
    constexpr std::string_view kWhiteSpace = " \t\r\n";
    std::vector<crypto::P256PublicKey> keys;
    for (size_t start = publicKeys.find_first_not_of(kWhiteSpace); start != std::string_view::npos;) {
        const size_t end = std::min(publicKeys.find_first_of(kWhiteSpace, start), publicKeys.size());
        const std::optional<crypto::P256PublicKey> key = DecodePublicKey(publicKeys.substr(start, end - start));
        if (!key)
            return std::nullopt;
        keys.push_back(*key);
        start = publicKeys.find_first_not_of(kWhiteSpace, end);
    }
    if (keys.empty())
        return std::nullopt;
    return keys;
}

Refusal CheckListSignature(const std::string& listBytes, const char* publicKeys)
{
    const std::optional<std::vector<crypto::P256PublicKey>> keys = DecodePublicKeys(publicKeys);
    if (!keys)
        return Refusal::KeyUnusable;

    // The last line, without its line ending.
    std::string_view bytes = listBytes;
    // Only one line ending is dropped. After a further blank line the last line is empty, and the
    // list is refused as SignatureNotLast.
    if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n")
        bytes.remove_suffix(2);
    else if (!bytes.empty() && bytes.back() == '\n')
        bytes.remove_suffix(1);
    // For "A=1\nSig=x\n" the last line starts at 4, so the signed part is "A=1\n", its own line
    // ending included; a publisher must sign that byte too. In a list of one line the signed part
    // is empty.
    const size_t lastLine = bytes.rfind('\n') == std::string_view::npos ? 0 : bytes.rfind('\n') + 1;
    const std::string_view signedPart = bytes.substr(0, lastLine);
    const std::string_view line = bytes.substr(lastLine);
    if (!StartsWithSignatureKey(line))
        return HasEarlierSignatureLine(bytes) ? Refusal::SignatureNotLast : Refusal::Unsigned;

    const auto signature = DecodeBase64Exactly<64>(line.substr(kSignatureKey.size()));
    if (!signature)
        return Refusal::SignatureMalformed;
    crypto::Sha256 hash;
    hash.Update(signedPart.data(), signedPart.size());
    const std::optional<crypto::Sha256Digest> digest = hash.Finish();
    // A digest that could not be computed refuses the list before any key is tried.
    if (!digest || std::none_of(keys->begin(), keys->end(), [&](const crypto::P256PublicKey& key) {
            return crypto::VerifyP256(key, *digest, *signature);
        }))
        return Refusal::SignatureInvalid;
    return Refusal::None;
}
