// What a release may hold: file names, the version and the base URL; and
// the directory name a version gets.
#include "BaseUrl.h"
#include "ReleaseList.h"
#include "Gbk.h"
#include "InstallableNames.h"
#include "OfferedVersion.h"
#include "PublishedFileName.h"
#include "VersionSegment.h"

#include <gtest/gtest.h>

#include <set>

#include <stdexcept>
#include <string>
#include <vector>

using namespace release_server;

TEST(PublishedFileName, AcceptsPlainAsciiNames)
{
    // An accepted name yields an empty reason. COM10 and CONSOLE.txt are near misses: they only
    // begin like the device names COM1 and CON, so a check by prefix would refuse them wrongly.
    // ".profile" shows that a dot is refused at the end of a name, not at its start.
    for (const char* name : {"readme.txt", "player.dll", "TAVROSetUp.exe", "a-b_c.1", ".profile", "COM10", "CONSOLE.txt"})
        EXPECT_EQ(WhyNotPublishable(name), "") << name;
}

TEST(PublishedFileName, RefusesNamesThatAClientWouldInstallOtherwise)
{
    struct Case {
        std::string name;
        std::string why;
    };
    const std::string onlyPlain = "may use only the ASCII letters, digits, '.', '_' and '-'";
    // A device name is recognised in any letter case and by the part before the first dot, so
    // COM9.tar.gz is refused for its COM9. The name ".." needs no rule of its own: the one about a
    // trailing dot catches it.
    const std::vector<Case> cases = {
        {"read me.txt", onlyPlain},
        {"a%20b.txt", onlyPlain},
        {"page?id=3", onlyPlain},
        {"a#b", onlyPlain},
        {"a\\b.dll", onlyPlain},
        {"\xe6\x9b\xb4\xe6\x96\xb0.txt", onlyPlain},  // 更新.txt
        {"name.", "ends with '.', which Windows drops"},
        {"..", "ends with '.', which Windows drops"},
        {"CON", "is a device name on Windows"},
        {"con.txt", "is a device name on Windows"},
        {"Lpt1.log", "is a device name on Windows"},
        {"nul", "is a device name on Windows"},
        {"COM9.tar.gz", "is a device name on Windows"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WhyNotPublishable(c.name), c.why) << c.name;
}

// A release the server publishes is one every client installs.
TEST(PublishedFileName, RefusesEveryNameAClientRefuses)
{
    // The check runs one way only. A name that clients can install may still be refused here, so
    // the publisher's rule can be the stricter one, but never the looser.
    for (const installable_names::Row& row : installable_names::Rows()) {
        if (!row.installable) {
            EXPECT_NE(WhyNotPublishable(row.name), "") << '"' << row.name << '"';
        }
    }
}

TEST(OfferedVersion, IsTheGivenTextInGbk)
{
    // ASCII text has the same bytes in GBK, so only the third version is really converted: its 11
    // bytes of UTF-8 become 8, each of the three characters shrinking from three bytes to two.
    for (const std::string utf8 : {"2.0.1.0", "2.0.1.0 beta", "\xe6\xad\xa3\xe5\xbc\x8f\xe7\x89\x88 3"})  // 正式版 3
        EXPECT_EQ(OfferedVersion(utf8), testsupport::Utf8ToGbk(utf8)) << utf8;
    // The longest version still accepted. The refusals below try one byte more, and the two
    // together fix the limit exactly.
    EXPECT_EQ(OfferedVersion(std::string(kLongestListValue, '9')).size(), kLongestListValue);
}

TEST(OfferedVersion, RefusesTextThatAClientWouldReadOtherwise)
{
    struct Case {
        std::string utf8;
        std::string why;
    };
    // The byte 0xff can't occur in UTF-8 at all, while the emoji is valid UTF-8 that GBK has no
    // character for, so the two must give different reasons. A '#' would end the version's field
    // early in the index.asp answer, whose fields it separates.
    const std::vector<Case> cases = {
        {"", "is empty"},
        {"2.0#1", "holds '#'"},
        {"2.0.1.0\r\n", "line break"},
        {"2.0\t1", "control character"},
        {" 2.0.1.0", "white space"},
        {"2.0.1.0 ", "white space"},
        {"\"2.0.1.0\"", "quotes"},
        {"'2.0'", "quotes"},
        {"2.0\xff", "not UTF-8"},
        {"2.0 \xf0\x9f\x99\x82", "GBK"},  // an emoji
        {std::string(kLongestListValue + 1, '9'), "longer than the 259 bytes"},
    };
    for (const Case& c : cases) {
        // ADD_FAILURE records an accepted version and lets the loop go on, so one run reports
        // every wrong case.
        try {
            OfferedVersion(c.utf8);
            ADD_FAILURE() << "accepted " << c.utf8;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
        }
    }
}

TEST(BaseUrl, LosesTrailingSlashesOnly)
{
    EXPECT_EQ(CheckedBaseUrl("http://update.example/"), "http://update.example");
    // Both slashes at the end go, while the one before "tavro" stays.
    EXPECT_EQ(CheckedBaseUrl("https://update.example:8443/tavro//"), "https://update.example:8443/tavro");
    EXPECT_EQ(BaseUrlOf("127.0.0.1", 8089), "http://127.0.0.1:8089");
    // An IPv6 address needs the brackets, or its own colons would run into the one before the
    // port. Port 80 is written out although it is the default for http.
    EXPECT_EQ(BaseUrlOf("::1", 80), "http://[::1]:80");
}

TEST(BaseUrl, RefusesAddressesThatCutAFieldOrAName)
{
    // In turn: no scheme, another scheme, no host (without and with a path), a space, a fragment,
    // a query, a backslash and a host outside ASCII.
    for (const std::string url : {"update.example", "ftp://update.example", "http://", "http:///path",
                                  "http://update.example/a b", "http://update.example/#", "http://update.example/?x=1",
                                  "http://update.example\\files", "http://\xe6\x9b\xb4.example"}) {
        EXPECT_THROW(CheckedBaseUrl(url), std::runtime_error) << url;
    }
}

TEST(VersionSegment, KeepsPlainVersionsAndEscapesEverythingElse)
{
    struct Case {
        std::string gbkVersion;
        std::string segment;
    };
    // Each escaped byte becomes '_' and two hex digits, so the three GBK characters of the last
    // case give six escapes. A dot is escaped only at the start: ".." becomes "_2E.", whereas the
    // dots after an escaped '/' may stay, because the whole is then a single directory name.
    const std::vector<Case> cases = {
        {"2.0.1.0", "2.0.1.0"},
        {"2.0.1.0-rc1", "2.0.1.0-rc1"},
        {"2.0 beta", "2.0_20beta"},
        {"2.0_1", "2.0_5F1"},
        {"2.0/../..", "2.0_2F.._2F.."},
        {"..", "_2E."},
        {".hidden", "_2Ehidden"},
        {"2.0%41?#", "2.0_2541_3F_23"},
        {testsupport::Utf8ToGbk("\xe6\xad\xa3\xe5\xbc\x8f\xe7\x89\x88"), "_D5_FD_CA_BD_B0_E6"},  // 正式版
    };
    std::set<std::string> segments;
    for (const Case& c : cases) {
        EXPECT_EQ(VersionSegment(c.gbkVersion), c.segment) << c.gbkVersion;
        segments.insert(VersionSegment(c.gbkVersion));
    }
    // Had two versions shared a segment, the set would be smaller than the table, and their
    // releases would share a directory.
    EXPECT_EQ(segments.size(), cases.size());
    // Escaping '_' keeps a version apart from one that spells its escape.
    EXPECT_NE(VersionSegment("2.0_20beta"), VersionSegment("2.0 beta"));
}
