#include "GeneratedBody.h"

#include "httpfixture/Reply.h"

#include <array>

namespace httpfixture {

namespace {

// A prime period, so the pattern does not line up with buffer sizes and a
// misplaced block shows.
constexpr unsigned kPeriod = 251;

const std::array<char, kGeneratedBlockSize + kPeriod>& Pattern()
{
    static const auto pattern = [] {
        std::array<char, kGeneratedBlockSize + kPeriod> bytes{};
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(GeneratedByte(i));
        return bytes;
    }();
    return pattern;
}

}  // namespace

unsigned char GeneratedByte(uint64_t offset)
{
    return static_cast<unsigned char>(offset % kPeriod);
}

std::string GeneratedBody(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(GeneratedByte(i));
    return body;
}

const char* GeneratedBlockAt(uint64_t offset)
{
    return Pattern().data() + offset % kPeriod;
}

}  // namespace httpfixture
