// The profile functions against one table of cases. The table uses nothing
// but the three Win32 calls and plain file IO, so that the very same cases
// also run against the Windows functions themselves; every path is
// absolute, as Windows needs for a profile of its own. The rows that read
// run a second time through the reading of bytes in memory (ProfileText.h),
// by which a run reads its update list: it must read any text as the
// profile functions read the same text stored.
#include "ProfileText.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "win32_api.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnvironment;
using testsupport::TempDir;
using testsupport::WriteFile;

enum class Call { ReadString, ReadInt, Write };

struct ProfileCase {
    const char* name;
    std::optional<std::string> before;  // no value: the file does not exist
    Call call;
    const char* section;
    const char* key;
    const char* text;  // the default of a string read, the value of a write
    int defaultNumber;
    DWORD size;
    std::string expectedText;
    UINT expectedNumber;  // an integer read's result, a write's BOOL
    std::optional<std::string> after;
    // When set, the same read was made once before, then the file was
    // rewritten in place to these bytes, of the same size, behind the
    // reader's back; right away, or once the file's times lay a clock tick
    // in the past.
    std::optional<std::string> rewritten;
    bool rewrittenAtOnce;
};

ProfileCase ReadString(const char* name, std::optional<std::string> before, const char* section, const char* key,
                       const char* defaultText, DWORD size, std::string expected)
{
    return {name, before, Call::ReadString, section, key, defaultText, 0, size, expected, 0, before, {}, false};
}

ProfileCase ReadStringAfterRewrite(const char* name, std::string before, std::string rewritten, bool atOnce,
                                   const char* section, const char* key, std::string expected)
{
    return {name, before, Call::ReadString, section, key, "d", 0, 260, expected, 0, rewritten, rewritten, atOnce};
}

ProfileCase ReadInt(const char* name, std::optional<std::string> before, const char* section, const char* key,
                    int defaultNumber, UINT expected)
{
    return {name, before, Call::ReadInt, section, key, nullptr, defaultNumber, 0, "", expected, before, {}, false};
}

ProfileCase Write(const char* name, std::optional<std::string> before, const char* section, const char* key,
                  const char* value, std::optional<std::string> after)
{
    return {name, before, Call::Write, section, key, value, 0, 0, "", TRUE, after, {}, false};
}

const std::string kLongValue(300, 'v');
const std::optional<std::string> kNoFile;

// Section V with keys k0 to k2999, valued v0 to v2999, then K7 once more:
// enough keys that the index of a section grows many times over.
std::string LongSection(const char* k7Value = "v7")
{
    std::string text = "[V]\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "k" + std::to_string(i) + "=" + (i == 7 ? std::string(k7Value) : "v" + std::to_string(i)) + "\r\n";
    return text + "K7=second\r\n";
}

const std::vector<ProfileCase>& Cases()
{
    static const std::vector<ProfileCase> cases = {
        // Finding a value.
        ReadString("missing file gives the default", kNoFile, "Version", "Ver", "2.0.0.0", 260, "2.0.0.0"),
        ReadString("missing section gives the default", "[Other]\nVer=1\n", "Version", "Ver", "d", 260, "d"),
        ReadString("missing key gives the default", "[Version]\nAuthor=x\n", "Version", "Ver", "d", 260, "d"),
        ReadString("NULL default reads as empty", "[Version]\n", "Version", "Ver", nullptr, 260, ""),
        ReadString("default loses trailing blanks", kNoFile, "Version", "Ver", "2.0 \t ", 260, "2.0"),
        ReadString("names ignore case", "[vERSION]\nvEr=1\n", "Version", "VER", "d", 260, "1"),
        ReadString("first of duplicate sections wins", "[V]\nk=1\n[v]\nk=2\n", "V", "k", "d", 260, "1"),
        ReadString("later duplicate section is not searched", "[V]\na=1\n[V]\nk=2\n", "V", "k", "d", 260, "d"),
        ReadString("first of duplicate keys wins", "[V]\nk=1\nK=2\n", "V", "k", "d", 260, "1"),
        ReadString("a key far into a long section is found", LongSection(), "V", "k2999", "d", 260, "v2999"),
        ReadString("first of duplicate keys wins in a long section", LongSection(), "V", "K7", "d", 260, "v7"),
        ReadString("a key missing from a long section gives the default", LongSection(), "V", "k3000", "d", 260,
                   "d"),
        ReadString("key of another section is not found", "[A]\nk=1\n[V]\n", "V", "k", "d", 260, "d"),
        ReadString("lines before any section are in none", "k=0\n[V]\n", "V", "k", "d", 260, "d"),
        ReadString("empty value is present", "[V]\nk=\n", "V", "k", "d", 260, ""),
        ReadString("value keeps its own equals signs", "[V]\nk=a=b\n", "V", "k", "d", 260, "a=b"),
        ReadString("comment line is no key", "[V]\n ;k=1\nk=2\n", "V", "k", "d", 260, "2"),
        ReadString("white space around names and value", "  [ V ]  \n \t k \t=  a b \t\n", "V", "k", "d", 260,
                   "a b"),
        ReadString("CRLF line endings", "[V]\r\nk=1\r\nx=2\r\n", "V", "k", "d", 260, "1"),
        ReadString("last line without line ending", "[V]\nk=1", "V", "k", "d", 260, "1"),
        ReadString("a carriage return alone ends the last line", "[V]\nk=1\r", "V", "k", "d", 260, "1"),
        ReadString("a carriage return alone ends a line", "[V]\r\nk=1\rx=2\r\n", "V", "x", "d", 260, "2"),
        ReadString("byte-order mark is skipped", "\xEF\xBB\xBF[V]\r\nk=1\r\n", "V", "k", "d", 260, "1"),
        ReadString("GBK bytes come back unchanged", "[V]\nk=\xB0\xE6\xB1\xBE\x81\x5C\n", "V", "k", "d", 260,
                   "\xB0\xE6\xB1\xBE\x81\x5C"),
        // Code page 936: the second byte of a character is no ASCII letter,
        // and no closing bracket.
        ReadString("GBK second byte keeps its case", "[\x81" "A]\nk=1\n", "\x81" "a", "k", "d", 260, "d"),
        ReadString("GBK second byte closes no section", "[\x81]x]\nk=1\n", "\x81]x", "k", "d", 260, "1"),
        // Quotes.
        ReadString("double quotes are removed", "[V]\nk=\"a b\"\n", "V", "k", "d", 260, "a b"),
        ReadString("single quotes are removed", "[V]\nk='a'\n", "V", "k", "d", 260, "a"),
        ReadString("quotes outside the white space", "[V]\nk=  \" a \"  \n", "V", "k", "d", 260, " a "),
        ReadString("lone opening quote stays", "[V]\nk=\"a\n", "V", "k", "d", 260, "\"a"),
        ReadString("mismatched quotes stay", "[V]\nk='a\"\n", "V", "k", "d", 260, "'a\""),
        ReadString("a single quote character stays", "[V]\nk=\"\n", "V", "k", "d", 260, "\""),
        ReadString("only one pair is removed", "[V]\nk=\"\"a\"\"\n", "V", "k", "d", 260, "\"a\""),
        // A read sees the file as it is now.
        ReadStringAfterRewrite("a file changed behind the reader's back is read afresh", "[V]\r\nk=1\r\n",
                               "[V]\r\nk=2\r\n", false, "V", "k", "2"),
        ReadStringAfterRewrite("a file changed twice within a clock tick is read afresh", "[V]\r\nk=1\r\n",
                               "[V]\r\nk=2\r\n", true, "V", "k", "2"),
        // The buffer.
        ReadString("long value is cut to the buffer less one", "[V]\nk=" + kLongValue + "\n", "V", "k", "d", 260,
                   kLongValue.substr(0, 259)),
        ReadString("value that just fits", "[V]\nk=abc\n", "V", "k", "d", 4, "abc"),
        ReadString("value one byte too long", "[V]\nk=abcd\n", "V", "k", "d", 4, "abc"),
        ReadString("default is cut too", kNoFile, "V", "k", "abcdef", 3, "ab"),
        ReadString("buffer of one byte", "[V]\nk=abc\n", "V", "k", "d", 1, ""),
        ReadString("buffer of no bytes", "[V]\nk=abc\n", "V", "k", "d", 0, ""),
        // Numbers.
        ReadInt("decimal", "[V]\nn=12\n", "V", "n", 9, 12),
        ReadInt("negative", "[V]\nn=-5\n", "V", "n", 9, static_cast<UINT>(-5)),
        ReadInt("plus sign", "[V]\nn=+7\n", "V", "n", 9, 7),
        ReadInt("hexadecimal", "[V]\nn=0x1F\n", "V", "n", 9, 31),
        ReadInt("negative hexadecimal", "[V]\nn=-0x10\n", "V", "n", 9, static_cast<UINT>(-16)),
        ReadInt("stops at the first other character", "[V]\nn=\" 42abc\"\n", "V", "n", 9, 42),
        ReadInt("wraps at 32 bits", "[V]\nn=4294967297\n", "V", "n", 9, 1),
        ReadInt("quoted number", "[V]\nn='8'\n", "V", "n", 9, 8),
        ReadInt("not a number reads as 0", "[V]\nn=abc\n", "V", "n", 9, 0),
        ReadInt("empty value gives the default", "[V]\nn=\n", "V", "n", 9, 9),
        ReadInt("missing key gives the default", "[V]\n", "V", "n", -3, static_cast<UINT>(-3)),
        ReadInt("missing file gives the default", kNoFile, "V", "n", 4, 4),
        // Writing.
        Write("creates the file", kNoFile, "Version", "Ver", "2.0.0.0", "[Version]\r\nVer=2.0.0.0\r\n"),
        Write("writes an empty value", kNoFile, "V", "k", "", "[V]\r\nk=\r\n"),
        Write("appends a new section with the file's line ending", "[A]\nx=1\n", "V", "k", "v",
              "[A]\nx=1\n[V]\nk=v\n"),
        Write("ends an unended last line first", "[A]\r\nx=1", "V", "k", "v", "[A]\r\nx=1\r\n[V]\r\nk=v\r\n"),
        Write("new key goes at the end of its section", "[V]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", "V", "k", "v",
              "[V]\r\na=1\r\nk=v\r\n\r\n[B]\r\nb=2\r\n"),
        Write("new key in an empty section", "[V]\n[B]\n", "V", "k", "v", "[V]\nk=v\n[B]\n"),
        Write("new key in the last section without line ending", "[V]\na=1", "V", "k", "v", "[V]\na=1\nk=v\n"),
        Write("replaces in place and keeps every other byte",
              "; head\r\n[V]\r\n; note\r\n  Ver = 1.0 \r\nAuthor=X\r\n\r\n", "V", "Ver", "2.0",
              "; head\r\n[V]\r\n; note\r\nVer=2.0\r\nAuthor=X\r\n\r\n"),
        Write("keeps the file's spelling of the key", "[version]\nVER=1\n", "Version", "Ver", "2",
              "[version]\nVER=2\n"),
        Write("writes into the first of duplicate keys in a long section", LongSection(), "V", "K7", "new",
              LongSection("new")),
        Write("keeps mixed line endings", "[V]\r\nk=1\nx=2\r\n", "V", "k", "3", "[V]\r\nk=3\nx=2\r\n"),
        Write("writes into the first of duplicate sections", "[V]\nk=1\n[V]\nk=2\n", "V", "k", "3",
              "[V]\nk=3\n[V]\nk=2\n"),
        Write("keeps the byte-order mark", "\xEF\xBB\xBF[V]\r\nk=1\r\n", "V", "k", "2",
              "\xEF\xBB\xBF[V]\r\nk=2\r\n"),
        Write("keeps lines before any section", "k=0\n", "V", "k", "1", "k=0\n[V]\nk=1\n"),
        Write("GBK bytes stay as they are", "[V]\nName=\xB0\xE6\xB1\xBE\n", "V", "Ver", "\xD6\xD0\x81\x5C",
              "[V]\nName=\xB0\xE6\xB1\xBE\nVer=\xD6\xD0\x81\x5C\n"),
        Write("writing another key keeps a line ended by a carriage return alone", "[V]\nk=1\r", "V", "x", "v",
              "[V]\nk=1\rx=v\n"),
        Write("a value with blanks and quotes inside is written as it is", kNoFile, "V", "k", "'a b\"",
              "[V]\r\nk='a b\"\r\n"),
        Write("NULL value deletes the key", "[V]\nk=1\nx=2\n", "V", "k", nullptr, "[V]\nx=2\n"),
        Write("NULL key deletes the section", "[A]\na=1\n[V]\nk=1\n; c\n[B]\nb=2\n", "V", nullptr, "ignored",
              "[A]\na=1\n[B]\nb=2\n"),
        Write("deleting a missing key changes nothing", "[V]\nx=2\n", "V", "k", nullptr, "[V]\nx=2\n"),
        Write("deleting in a missing file creates none", kNoFile, "V", "k", nullptr, kNoFile),
    };
    return cases;
}

// A failing row is named, not dumped byte by byte.
void PrintTo(const ProfileCase& row, std::ostream* out)
{
    *out << row.name;
}

class ProfileTable : public ::testing::TestWithParam<ProfileCase> {
};

TEST_P(ProfileTable, BehavesAsWindows)
{
    const ProfileCase& row = GetParam();
    TempDir dir;
    const std::string file = dir / "profile.ini";
    if (row.before)
        WriteFile(file, *row.before);
    if (row.rewritten) {
        // Longer than the coarsest clock tick of Linux, 10 ms.
        if (!row.rewrittenAtOnce)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        char first[MAX_PATH];
        GetPrivateProfileStringA(row.section, row.key, row.text, first, sizeof first, file.c_str());
        WriteFile(file, *row.rewritten);
    }

    switch (row.call) {
    case Call::ReadString: {
        // Bytes past the buffer must never be touched.
        std::vector<char> buffer(row.size + 16, '#');
        const DWORD count = GetPrivateProfileStringA(row.section, row.key, row.text, buffer.data(), row.size,
                                                     file.c_str());
        EXPECT_EQ(count, row.expectedText.size());
        if (row.size > 0) {
            EXPECT_EQ(std::string(buffer.data()), row.expectedText);
        }
        EXPECT_EQ(std::string(buffer.begin() + row.size, buffer.end()), std::string(16, '#'));
        break;
    }
    case Call::ReadInt:
        EXPECT_EQ(GetPrivateProfileIntA(row.section, row.key, row.defaultNumber, file.c_str()), row.expectedNumber);
        break;
    case Call::Write:
        EXPECT_EQ(WritePrivateProfileStringA(row.section, row.key, row.text, file.c_str()),
                  static_cast<BOOL>(row.expectedNumber));
        break;
    }

    EXPECT_EQ(testsupport::Exists(file), row.after.has_value());
    if (row.after) {
        EXPECT_EQ(ReadFile(file), *row.after);
    }
}

std::string RowName(const ::testing::TestParamInfo<ProfileCase>& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileTable, ::testing::ValuesIn(Cases()), RowName);

// The rows that read a file as it stands, into a buffer of some bytes.
std::vector<ProfileCase> ReadCases()
{
    std::vector<ProfileCase> reads;
    for (const ProfileCase& row : Cases())
        if (row.call != Call::Write && !row.rewritten && (row.call == Call::ReadInt || row.size > 0))
            reads.push_back(row);
    return reads;
}

class ProfileTableInMemory : public ::testing::TestWithParam<ProfileCase> {
};

TEST_P(ProfileTableInMemory, ReadsAsTheProfileFunctions)
{
    const ProfileCase& row = GetParam();
    std::optional<ProfileText> text;
    if (row.before)
        text.emplace(*row.before);
    const ProfileText* file = text ? &*text : nullptr;
    if (row.call == Call::ReadString) {
        EXPECT_EQ(ReadProfileString(file, row.section, row.key, row.text, row.size), row.expectedText);
    } else {
        EXPECT_EQ(ReadProfileInt(file, row.section, row.key, row.defaultNumber), row.expectedNumber);
    }
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileTableInMemory, ::testing::ValuesIn(ReadCases()), RowName);

// Beside the table, as they need a place of their own: a profile named
// without a directory is one of the Windows directory (on Linux, a
// temporary one the environment gives), and a write that names no section
// fails with the error Windows gives.
TEST(ProfileFiles, ABareFileNameIsAFileOfTheWindowsDirectory)
{
    TempDir windowsDirectory;
    const ScopedEnvironment config("XDG_CONFIG_HOME", windowsDirectory.path().string());
    char windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    // Unique, as on Windows the directory is the system's own.
    const std::string name = "tavro-" + windowsDirectory.path().filename().string() + ".ini";
    const std::string full = std::string(windows) + "\\" + name;
    ASSERT_TRUE(WritePrivateProfileStringA("V", "k", "1", name.c_str()));
    char read[16] = {};
    GetPrivateProfileStringA("V", "k", "none", read, sizeof read, full.c_str());
    EXPECT_STREQ(read, "1");
    EXPECT_EQ(GetPrivateProfileIntA("V", "k", 7, name.c_str()), 1u);
    EXPECT_TRUE(WritePrivateProfileStringA("V", nullptr, nullptr, name.c_str()));
    std::remove((std::string(windows) + "/" + name).c_str());
}

TEST(ProfileFiles, AWriteWithoutASectionFailsAsFileNotFound)
{
    TempDir directory;
    const std::string file = directory / "p.ini";
    WriteFile(file, "[V]\r\nk=1\r\n");
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "2", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadFile(file), "[V]\r\nk=1\r\n");
}

}  // namespace
