#include <gtest/gtest.h>

#include "CString.h"

#include <string>
#include <utility>
#include <vector>

namespace {

struct MidCase {
    const char* text;
    int start;
    int count;
    const char* expected;
};

TEST(CString, MidFollowsTheFrameworkRules)
{
    const MidCase cases[] = {
        {"abcdef", 1, 3, "bcd"},
        {"abcdef", -4, 2, "ab"},         // a negative start counts as 0
        {"abcdef", 2, -1, ""},           // a negative count as 0
        {"abcdef", 4, 10, "ef"},         // the count shrinks at the end
        {"abcdef", 6, 1, ""},            // start at the end
        {"abcdef", 9, 1, ""},            // start past the end
        {"abcdef", 0, 2147483647, "abcdef"},
        {"abcdef", 3, 2147483647, "def"},  // start + count passes INT_MAX
        {"", 0, 5, ""},
    };
    for (const MidCase& row : cases) {
        SCOPED_TRACE(testing::Message() << '"' << row.text << "\".Mid(" << row.start << ", " << row.count << ")");
        EXPECT_EQ(CString(row.text).Mid(row.start, row.count), CString(row.expected));
    }
}

struct FindCase {
    const char* text;
    int start;
    int expected;
};

TEST(CString, FindWithStartPosition)
{
    const FindCase cases[] = {
        {"a#b#c", 0, 1}, {"a#b#c", 1, 1}, {"a#b#c", 2, 3}, {"a#b#c", 4, -1},
        {"a#b#c", -7, 1},  // a negative start counts as 0
        {"a#b#c", 5, -1}, {"a#b#c", 99, -1}, {"", 0, -1}, {"abc", 0, -1},
    };
    for (const FindCase& row : cases) {
        SCOPED_TRACE(testing::Message() << '"' << row.text << "\".Find('#', " << row.start << ")");
        EXPECT_EQ(CString(row.text).Find('#', row.start), row.expected);
    }
}

TEST(CString, HoldsAnyBytesAndComparesThemUnsigned)
{
    const CString gbk("\xB8\xFC\xD0\xC2");
    EXPECT_EQ(gbk.GetLength(), 4);
    EXPECT_EQ(CString("a\0b", 3).GetLength(), 3);
    EXPECT_TRUE(CString("\x7F") < CString("\x80"));  // unsigned, so 0x80 sorts last
    EXPECT_TRUE(CString("2.0") < CString("2.0.1"));  // a proper prefix is the lesser
    EXPECT_EQ(CString("a/b/c").ReverseFind('/'), 3);
    EXPECT_EQ(CString("abc").ReverseFind('/'), -1);
}

TEST(CString, CopiesAreIndependentAfterAChange)
{
    CString original("version");
    CString copy = original;
    copy += "-2";
    EXPECT_EQ(original, "version");
    EXPECT_EQ(copy, "version-2");
}

// Appends extend a text in place once it holds its buffer alone; no copy
// taken on the way may see later appends.
TEST(CString, AppendsInPlaceNeverReachACopy)
{
    CString text;
    std::string expected;
    std::vector<std::pair<CString, std::string>> snapshots;
    for (int i = 0; i < 200; ++i) {
        const std::string piece(static_cast<size_t>(i % 7 + 1), static_cast<char>('a' + i % 26));
        text += CString(piece);
        expected += piece;
        if (i % 50 == 0)
            snapshots.emplace_back(text, expected);
    }
    EXPECT_TRUE(text.str() == expected);
    for (const auto& [copy, then] : snapshots)
        EXPECT_TRUE(copy.str() == then) << then.size() << " bytes";

    CString doubled("ab");
    doubled += doubled;
    doubled += doubled;
    EXPECT_EQ(doubled, "abababab");
    CString empty;
    empty += "x";
    EXPECT_EQ(CString(), "") << "the shared empty text stays empty";
}

TEST(CString, FormatsLikePrintf)
{
    CString key;
    key.Format("f%d", 10);
    EXPECT_EQ(key, "f10");
    CString joined;
    joined.Format("%s%s", "C:\\Temp\\", "TemUpLst.ini");
    EXPECT_EQ(joined, "C:\\Temp\\TemUpLst.ini");
}

}  // namespace
