#include "ListSignature.h"

#include "Base64.h"

#include <string_view>

namespace {

constexpr std::string_view kSignatureKey = "Sig=";

bool StartsWithSignatureKey(std::string_view line) { return line.substr(0, kSignatureKey.size()) == kSignatureKey; }

// Whether any line but the last begins with "Sig=": the signature is there,
// but not where it must be.
bool HasEarlierSignatureLine(std::string_view before)
{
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

std::optional<crypto::P256PublicKey> DecodePublicKey(const char* text)
{
    auto key = DecodeBase64Exactly<65>(text);
    if (!key || (*key)[0] != 0x04)
        return std::nullopt;
    return key;
}

Refusal CheckListSignature(const std::string& listBytes, const char* publicKey)
{
    const std::optional<crypto::P256PublicKey> key = DecodePublicKey(publicKey);
    if (!key)
        return Refusal::KeyUnusable;

    // The last line, without its line ending.
    std::string_view bytes = listBytes;
    if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n")
        bytes.remove_suffix(2);
    else if (!bytes.empty() && bytes.back() == '\n')
        bytes.remove_suffix(1);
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
    if (!digest || !crypto::VerifyP256(*key, *digest, *signature))
        return Refusal::SignatureInvalid;
    return Refusal::None;
}
