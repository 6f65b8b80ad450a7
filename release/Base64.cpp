#include "Base64.h"

namespace {

int SextetOf(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

}  // namespace

bool DecodeBase64(std::string_view text, uint8_t* out, size_t size)
{
    if (text.size() != (size + 2) / 3 * 4)
        return false;
    const size_t padding = (3 - size % 3) % 3;
    const size_t digits = text.size() - padding;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] != '=')
            return false;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t written = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int sextet = SextetOf(text[i]);
        if (sextet < 0)
            return false;
        bits = (bits << 6) | static_cast<uint32_t>(sextet);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out[written++] = static_cast<uint8_t>(bits >> bitCount);
            bits &= (1u << bitCount) - 1;
        }
    }
    // What the last character holds beyond the last byte must be zero.
    return written == size && bits == 0;
}
