#include "VersionSegment.h"

namespace release_server {

namespace {

// By value, whatever the locale says of other bytes.
bool KeepsItsByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

std::string VersionSegment(const std::string& gbkVersion)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string segment;
    for (size_t i = 0; i < gbkVersion.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(gbkVersion[i]);
        // A leading '.' would make "." and ".." or a hidden directory.
        if (KeepsItsByte(c) && !(i == 0 && c == '.')) {
            segment += static_cast<char>(c);
        } else {
            segment += '_';
            segment += kHex[c >> 4];
            segment += kHex[c & 0xF];
        }
    }
    return segment;
}

}  // namespace release_server
