#include <gtest/gtest.h>

#include "VersionReply.h"

namespace {

struct ReplyCase {
    const char* reply;
    const char* version;
    const char* listUrl;
};

TEST(VersionReply, FieldsEndWithTheirHash)
{
    const ReplyCase cases[] = {
        {"A#V#U#R", "V", "U"},
        {"#V#U#", "V", "U"},
        {"A##U#", "", "U"},
        {"A#V#", "V", ""},
        {"A#V#U", "V", ""},  // the list URL's closing '#' is missing
        {"A#V", "", "A"},    // one '#': the third search starts over; the URL is never used
        {"no hash at all", "", ""},
        {"Error\r\n", "", ""},
        {"A#V\r\n#U#", "V\r\n", "U"},  // a line break stays part of the version
        {" A # 2.0 # http://x/l.ini #\r\n", " 2.0 ", " http://x/l.ini "},
        {"x#\xB0\xE6#\xB1\xBE#", "\xB0\xE6", "\xB1\xBE"},  // GBK bytes are taken as they are
    };
    for (const ReplyCase& row : cases) {
        SCOPED_TRACE(testing::Message() << "reply \"" << row.reply << '"');
        const VersionOffer offer = ParseVersionReply(row.reply);
        EXPECT_EQ(offer.version, row.version);
        EXPECT_EQ(offer.listUrl, row.listUrl);
    }
}

struct CompareCase {
    const char* installed;
    const char* offered;
    bool due;
};

TEST(VersionReply, VersionsCompareAsText)
{
    const CompareCase cases[] = {
        {"2.0.0.9", "2.0.0.10", false},  // text, not numbers
        {"2.0.0.10", "2.0.0.9", true},
        {"2.0", "2.0.1", true},  // a proper prefix is the lesser
        {"2.0.1", "2.0", false},
        {"2.0.0.0", "2.0.0.0", false},
        {"2.0.0.0", "", false},  // an empty offer is never greater
        {"", "1", true},
        {"2.0.0.0", "2.0.0.0\r\n", true},
        {"2.0.0.a", "2.0.0.A", false},  // case matters
        {"2.0.0.0", "2.0.0.\xB0\xE6", true},
    };
    for (const CompareCase& row : cases) {
        SCOPED_TRACE(testing::Message() << "installed \"" << row.installed << "\", offered \"" << row.offered << '"');
        EXPECT_EQ(IsUpdateDue(row.installed, row.offered), row.due);
    }
}

}  // namespace
