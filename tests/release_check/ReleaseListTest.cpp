// The update list read once from its bytes: which entries a run visits, and
// what each of its values reads as.
#include "ReleaseList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> numbersOf(const ReleaseList& list)
{
    std::vector<int> numbers;
    for (const ListEntry& entry : list.entries)
        numbers.push_back(entry.number);
    return numbers;
}

std::vector<std::string> urlsOf(const ReleaseList& list)
{
    std::vector<std::string> urls;
    for (const ListEntry& entry : list.entries)
        urls.emplace_back(entry.url);
    return urls;
}

TEST(ReleaseList, VisitsTheEntriesItHoldsFromOneToMaxFInOrder)
{
    struct Case {
        const char* name;
        std::string list;
        std::optional<int> fileCount;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"two entries", "[Version]\r\nMaxF=2\r\nf1=a\r\nf2=b\r\n", 2, {1, 2}},
        {"written in any order", "[Version]\r\nf3=c\r\nMaxF=3\r\nf1=a\r\nf2=b\r\n", 3, {1, 2, 3}},
        {"one missing is passed over", "[Version]\r\nMaxF=3\r\nf1=a\r\nf3=c\r\n", 3, {1, 3}},
        {"those above MaxF are not read", "[Version]\r\nMaxF=2\r\nf1=a\r\nf2=b\r\nf3=c\r\nf5=e\r\n", 2, {1, 2}},
        {"the tenth is f10", "[Version]\r\nMaxF=10\r\nf01=x\r\nf010=x\r\nf10=j\r\n", 10, {10}},
        {"names in any letter case", "[Version]\r\nmaxf=2\r\nF2=b\r\n", 2, {2}},
        {"the first key of a name wins", "[Version]\r\nMaxF=1\r\nf1=first\r\nF1=second\r\n", 1, {1}},
        {"only the first section counts", "[Version]\r\nMaxF=2\r\nf1=a\r\n[version]\r\nf2=b\r\n", 2, {1}},
        {"no other key is an entry", "[Version]\r\nMaxF=9\r\nf0=x\r\nf-1=x\r\nf+2=x\r\nf 3=x\r\nf4x=x\r\nfile=x\r\n", 9,
         {}},
        {"a count of 0 or less reads none", "[Version]\r\nMaxF=-1\r\nf1=a\r\n", -1, {}},
        {"a count read as the profile reads a number", "[Version]\r\nMaxF=0x2 files\r\nf1=a\r\nf2=b\r\n", 2, {1, 2}},
        {"a count that is no number is 0", "[Version]\r\nMaxF=two\r\nf1=a\r\n", 0, {}},
        {"no MaxF, no update list", "<html>Server busy</html>", std::nullopt, {}},
        {"nor without section Version", "[Other]\r\nMaxF=1\r\nf1=a\r\n", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const ReleaseList list = ReadReleaseList(c.list);
        EXPECT_EQ(list.fileCount, c.fileCount) << c.name;
        EXPECT_EQ(numbersOf(list), c.numbers) << c.name;
    }
    EXPECT_EQ(urlsOf(ReadReleaseList("[Version]\r\nMaxF=1\r\nf1=first\r\nF1=second\r\n")),
              std::vector<std::string>{"first"});
}

// The count has no bound of its own, and what the list lacks costs nothing:
// a short list that claims two thousand million files is read at once.
TEST(ReleaseList, CostsWhatTheListHoldsNotWhatMaxFClaims)
{
    const ReleaseList list = ReadReleaseList("[Version]\r\nMaxF=2000000000\r\nVer=2.0.1.0\r\nf1999999999=x\r\n");
    EXPECT_EQ(list.fileCount, 2000000000);
    EXPECT_EQ(numbersOf(list), std::vector<int>{1999999999});
    EXPECT_EQ(numbersOf(ReadReleaseList("[Version]\r\nMaxF=2147483647\r\nf2147483648=x\r\n")), std::vector<int>{});
}

TEST(ReleaseList, ReadsEachValueAsAReadGivesItToTheRun)
{
    const std::string list = std::string("\xEF\xBB\xBF[Version]\r\nMaxF=3\r\n") +
                             "f1 = \"http://h/a.dll\" \r\ns1=7\r\nh1=ab\r\n" +
                             "f2=http://h/b.dll\rh2=\r\n" +
                             std::string("f3=http://h/c\0d.dll\ns3=1\n", 25) + "Ver='2.0.1.0'\r\nExpires=1900000000";
    const ReleaseList read = ReadReleaseList(std::string(list.data(), list.size()));
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].url, "http://h/a.dll");
    EXPECT_EQ(read.entries[0].values.size, std::optional<std::string_view>("7"));
    EXPECT_EQ(read.entries[0].values.sha256, std::optional<std::string_view>("ab"));
    EXPECT_EQ(read.entries[1].url, "http://h/b.dll");
    EXPECT_FALSE(read.entries[1].values.size.has_value());
    EXPECT_EQ(read.entries[1].values.sha256, std::optional<std::string_view>(""));  // there, if empty
    EXPECT_EQ(read.entries[2].url, "http://h/c");  // up to the first zero byte, as the run takes a read
    EXPECT_EQ(read.entries[2].values.size, std::optional<std::string_view>("1"));
    EXPECT_FALSE(read.entries[2].values.sha256.has_value());
    EXPECT_EQ(read.values.version, std::optional<CString>("2.0.1.0"));
    EXPECT_EQ(read.values.expires, std::optional<CString>("1900000000"));
}

// A value longer than a read keeps is not cut here: the run refuses a URL
// or a version it could not read whole.
TEST(ReleaseList, KeepsAValueLongerThanAReadWhole)
{
    const std::string url = "http://h/" + std::string(300, 'u');
    const ReleaseList read = ReadReleaseList("[Version]\r\nMaxF=1\r\nf1=" + url + "\r\nVer=" + std::string(300, 'v'));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].url, url);
    EXPECT_EQ(read.values.version->str(), std::string(300, 'v'));
}

}  // namespace
