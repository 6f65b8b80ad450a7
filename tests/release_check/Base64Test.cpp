// Keys and signatures are read in one spelling only.
#include "Base64.h"

#include <gtest/gtest.h>

#include <string>

TEST(Base64, TakesOnlyTheCanonicalTextOfExactlyTheBytesAsked)
{
    struct Case {
        const char* text;
        size_t size;
        const char* bytes;  // nullptr: refused
    };
    const Case cases[] = {
        {"", 0, ""},
        {"TQ==", 1, "M"},
        {"TWE=", 2, "Ma"},
        {"TWFu", 3, "Man"},
        {"+/+/", 3, "\xfb\xff\xbf"},
        {"TWFu", 2, nullptr},   // more bytes than asked
        {"TWE=", 3, nullptr},   // fewer
        {"TWE", 2, nullptr},    // padding missing
        {"TQ=", 1, nullptr},
        {"TWE==", 2, nullptr},  // padding extra
        {"TR==", 1, nullptr},   // bits beyond the byte
        {"TWF=", 2, nullptr},
        {"T=E=", 2, nullptr},   // padding inside
        {"-_-_", 3, nullptr},   // the URL alphabet
        {"TW u", 3, nullptr},
        {"TWFu\n", 3, nullptr},
    };
    for (const Case& c : cases) {
        std::string out(c.size, '\0');
        const bool decoded = DecodeBase64(c.text, reinterpret_cast<uint8_t*>(out.data()), c.size);
        EXPECT_EQ(decoded, c.bytes != nullptr) << '"' << c.text << '"';
        if (decoded && c.bytes != nullptr) {
            EXPECT_EQ(out, std::string(c.bytes, c.size)) << '"' << c.text << '"';
        }
    }
}
