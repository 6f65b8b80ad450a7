/*
 * Frames bytes as deflate or gzip without compressing them: the gzip form is a fixed ten-byte
 * header, the deflate form of the same bytes, then their CRC-32 and length, both little-endian.
 */
#include "StoredEncoding.h"

#include <algorithm>
#include <cstdint>

namespace httpfixture {

namespace {

void putLittle(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

uint32_t crc32(const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

// RFC 1951 stored blocks of at most 65535 bytes; the last one says so.
std::string DeflateStored(const std::string& bytes)
{
    std::string out;
    size_t at = 0;
    // The body runs once even for empty input, which gives the final block 01 00 00 ff ff.
    do {
        const size_t length = std::min<size_t>(65535, bytes.size() - at);
        const bool last = at + length == bytes.size();
        out += static_cast<char>(last ? 1 : 0);
        putLittle(out, static_cast<uint32_t>(length), 2);
        // The length's complement must follow it: 5 bytes give 05 00, then fa ff.
        putLittle(out, static_cast<uint32_t>(~length & 0xffff), 2);
        out.append(bytes, at, length);
        at += length;
    } while (at < bytes.size());
    return out;
}

std::string GzipStored(const std::string& bytes)
{
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += DeflateStored(bytes);
    putLittle(out, crc32(bytes), 4);
    // The cast keeps the length modulo 2^32, as gzip's trailer defines it.
    putLittle(out, static_cast<uint32_t>(bytes.size()), 4);
    return out;
}

}  // namespace httpfixture
