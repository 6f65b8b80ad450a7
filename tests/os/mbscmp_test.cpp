/*
 * Feeds pairs of byte strings to _mbscmp and checks which one sorts first, reducing each result to
 * its sign.
 */
#include "win32_api.h"

#include <gtest/gtest.h>

namespace {

// The size of a nonzero result carries no promise, so 5 becomes 1 - 0 = 1 and -5 becomes 0 - 1 =
// -1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(Mbscmp, ComparesCharactersOfCodePage936)
{
    struct Row {
        const char* name;
        const char* a;
        const char* b;
        int expected;
    };
    // Compared byte by byte, 0x81 0x40 would sort before 0xFF; as characters, 0x8140 is greater
    // than 0xFF, so the order turns round.
    const Row rows[] = {
        {"equal versions", "2.0.0.0", "2.0.0.0", 0},
        {"greater version", "2.0.1.5", "2.0.0.0", 1},
        {"lesser version", "10.0", "9.0", -1},  // text, not numbers
        {"proper prefix is the lesser", "2.0", "2.0.0", -1},
        {"empty texts", "", "", 0},
        {"GBK text equal", "\xB0\xE6\xB1\xBE", "\xB0\xE6\xB1\xBE", 0},
        {"GBK second bytes differ", "\xB0\xE6", "\xB0\xE7", -1},
        {"bytes above 0x7F are unsigned", "\xB0\xE6", "a", 1},
        // Where characters and bytes disagree: 0xFF is a character of one
        // byte, and every such character sorts before those of two bytes.
        {"one-byte 0xFF before a two-byte character", "\xFF", "\x81\x40", -1},
        {"two-byte character after one-byte 0xFF", "\x81\x40", "\xFF", 1},
        {"lead byte before the end stands alone", "a\x81", "a\x81", 0},
        {"lone lead byte before its two-byte form", "\x81", "\x81\x40", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Sign(_mbscmp(reinterpret_cast<const unsigned char*>(row.a),
                               reinterpret_cast<const unsigned char*>(row.b))),
                  row.expected);
    }
}

}  // namespace
