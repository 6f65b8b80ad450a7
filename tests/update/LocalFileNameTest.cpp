/*
 * Pins down how a file name is cut out of a URL and which names may be staged, on sample strings
 * alone.
 */
#include <gtest/gtest.h>

#include "LocalFileName.h"

namespace {

TEST(LocalFileName, IsTheUrlsTextAfterItsLastSlash)
{
    EXPECT_EQ(LocalFileName("http://h/a/b.dll"), "b.dll");
    // The query stays in the name, and its '?' is one of the characters the table below refuses.
    EXPECT_EQ(LocalFileName("http://h/page?id=3"), "page?id=3");
    EXPECT_EQ(LocalFileName("no-slash.exe"), "no-slash.exe");
    EXPECT_EQ(LocalFileName("http://h/dir/"), "");
}

TEST(LocalFileName, OnlyNamesThatMeanTheSameFileEverywhereCanBeStaged)
{
    // Device names are refused in either case and with an extension ("con", "LPT9.tar.gz");
    // "COM10" and "nul_.txt" merely resemble them and pass.
    const struct {
        const char* name;
        bool stageable;
    } cases[] = {
        {"player.dll", true}, {"TAVROSetUp.exe", true}, {".hidden", true}, {"a.b.c", true},
        {"CONSOLE.dll", true}, {"COM10", true}, {"LPT", true}, {"nul_.txt", true}, {"\xB0\xE6.dat", true},
        {"", false}, {".", false}, {"..", false}, {"a\\b", false}, {"c:evil", false}, {"a?b", false},
        {"a*b", false}, {"a\"b", false}, {"a<b", false}, {"a>b", false}, {"a|b", false}, {"tab\tname", false},
        {"CON", false}, {"con", false}, {"nul.txt", false}, {"COM1.dll", false}, {"com0", false},
        {"LPT9.tar.gz", false}, {"AUX", false}, {"PRN.", false}, {"CONIN$", false}, {"conout$.log", false},
        {"CON .txt", false}, {"name.", false}, {"name ", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsStageableName(row.name), row.stageable) << '"' << row.name << '"';
}

}  // namespace
