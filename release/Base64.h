// Base64 as the publisher writes keys and signatures: the standard
// alphabet, with padding, nothing else. Only the one spelling of each byte
// string is taken, so a signature or a key has exactly one text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Decodes `text` into `out`, which must be exactly `size` bytes long once
// decoded; false otherwise, or for any other character, missing or extra
// padding, or bits left over in the last character.
bool DecodeBase64(std::string_view text, uint8_t* out, size_t size);

template <size_t N>
std::optional<std::array<uint8_t, N>> DecodeBase64Exactly(std::string_view text)
{
    std::array<uint8_t, N> bytes{};
    if (!DecodeBase64(text, bytes.data(), N))
        return std::nullopt;
    return bytes;
}
