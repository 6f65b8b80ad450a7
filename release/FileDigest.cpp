#include "FileDigest.h"

#include "FileView.h"

#include <algorithm>

namespace {

// Enough per view that reading or mapping it costs little beside hashing.
constexpr uint64_t kDigestStep = 1024 * 1024;

}  // namespace

std::optional<FileDigest> DigestOfFile(const CString& path)
{
    FileView file;
    if (!file.Open(path))
        return std::nullopt;
    const std::optional<uint64_t> length = file.Length();
    if (!length)
        return std::nullopt;
    crypto::Sha256 hash;
    for (uint64_t at = 0; at < *length; at += kDigestStep) {
        const size_t count = static_cast<size_t>(std::min(kDigestStep, *length - at));
        const char* bytes = file.Bytes(at, count);
        if (bytes == nullptr)
            return std::nullopt;
        hash.Update(bytes, count);
    }
    const std::optional<crypto::Sha256Digest> digest = hash.Finish();
    if (!digest)
        return std::nullopt;
    return FileDigest{*length, *digest};
}

std::string Sha256Text(const crypto::Sha256Digest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::optional<crypto::Sha256Digest> ParseSha256(std::string_view text)
{
    const auto digit = [](char ch) {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        return -1;
    };
    crypto::Sha256Digest digest{};
    if (text.size() != digest.size() * 2)
        return std::nullopt;
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return digest;
}
