// What a list must say of itself with the publisher's key built in, read
// as the run reads it: from the bytes that arrived.
#include "SignedLists.h"
#include "ReleaseList.h"
#include "UpdateListRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace signed_lists;

namespace {

// 100,000,000 seconds before the 1900000000 that kSigned2010 names as its expiry, so a case that
// keeps this time can't be refused for its age.
constexpr int64_t kBeforeExpiry = 1800000000;

class ListRules : public testing::Test {
protected:
    // Parses the list and hands CheckUpdateList both the raw bytes and the values read from them:
    // the signature covers the bytes, while version and expiry are judged by the values.
    Refusal Check(const std::string& list, const char* publicKey, const char* installed, const char* offered,
                  int64_t now = kBeforeExpiry)
    {
        const ListContext context{publicKey, installed, offered, now};
        return CheckUpdateList(list, ReadReleaseList(list).values, context);
    }
};

std::string Name(Refusal refusal) { return RefusalName(refusal); }

}  // namespace

TEST_F(ListRules, ASignedListMustOfferTheNextReleaseBeforeItExpires)
{
    struct Case {
        const char* name;
        std::string list;
        const char* installed;
        const char* offered;
        int64_t now;
        Refusal refusal;
    };
    const Case cases[] = {
        {"the offered release, signed", kSigned2010, "2.0.0.9", "2.0.1.0", kBeforeExpiry, Refusal::None},
        {"the last second before its expiry", kSigned2010, "2.0.0.9", "2.0.1.0", 1899999999, Refusal::None},
        {"from the second it names on", kSigned2010, "2.0.0.9", "2.0.1.0", 1900000000, Refusal::Expired},
        {"long after", kSigned2010, "2.0.0.9", "2.0.1.0", 4000000000, Refusal::Expired},
        {"a list without Expires", kSigned2009, "2.0.0.8", "2.0.0.9", 4000000000, Refusal::None},
        {"the installed release again", kSigned2010, "2.0.1.0", "2.0.1.0", kBeforeExpiry, Refusal::VersionNotNewer},
        {"an older signed list replayed", kSigned2009, "2.0.1.0", "2.0.0.9", kBeforeExpiry,
         Refusal::VersionNotNewer},
        {"compared as text, as the program compares", kSigned2010, "2.0.1.0.0", "2.0.1.0", kBeforeExpiry,
         Refusal::VersionNotNewer},
        {"a signed list of another release", kSigned2009, "2.0.0.0", "2.0.1.0", kBeforeExpiry,
         Refusal::VersionNotOffered},
        {"the signature comes first", kRelease2010, "2.0.1.0", "2.0.2.0", 4000000000, Refusal::Unsigned},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Name(Check(c.list, kPublisherKey.c_str(), c.installed, c.offered, c.now)), Name(c.refusal))
            << c.name;
}

TEST_F(ListRules, WithoutAKeyNoRuleIsAsked)
{
    for (const std::string& list : {kRelease2010, kSigned2009, std::string("[Version]\r\nMaxF=0\r\n"),
                                    kRelease2010 + SignatureLine(kStrangerSignatureOf2010), std::string()})
        EXPECT_EQ(Check(list, "", "2.0.2.0", "1.0", 4000000000), Refusal::None) << list;
}

TEST_F(ListRules, ReadsTheListsOwnKeys)
{
    const ListValues values = ReadReleaseList(kSigned2010).values;
    EXPECT_EQ(values.version, std::optional<CString>("2.0.1.0"));
    EXPECT_EQ(values.expires, std::optional<CString>(kRelease2010Expires.c_str()));

    // A key without a value reads as an empty string, a key that isn't there as nullopt.
    // CheckListVersion needs the difference: the first is VersionNotNewer, the second
    // VersionMissing.
    const ListValues empty = ReadReleaseList("[Version]\r\nMaxF=0\r\nVer=\r\n").values;
    EXPECT_EQ(empty.version, std::optional<CString>(""));  // there, if empty
    EXPECT_FALSE(empty.expires.has_value());
}

TEST(ListVersion, MustBeThereNewerAndOffered)
{
    EXPECT_EQ(CheckListVersion(std::nullopt, "2.0.0.0", "2.0.1.0"), Refusal::VersionMissing);
    // The empty version equals the empty offer, so only the comparison with the installed release
    // can refuse it.
    EXPECT_EQ(CheckListVersion(CString(""), "2.0.0.0", ""), Refusal::VersionNotNewer);
    // The trailing blank shows that the offer must match exactly, without trimming.
    EXPECT_EQ(CheckListVersion(CString("2.0.1.0"), "2.0.0.0", "2.0.1.0 "), Refusal::VersionNotOffered);
    EXPECT_EQ(CheckListVersion(CString("2.0.1.0"), "2.0.0.0", "2.0.1.0"), Refusal::None);
}

TEST(ListExpiry, IsSecondsSince1970InDecimalDigits)
{
    struct Case {
        const char* expires;
        Refusal refusal;
    };
    // 18446744073709551615 is the largest 64-bit unsigned value and must count as far in the
    // future; read as a signed number it would be -1 and look expired. One more doesn't fit and is
    // malformed instead of wrapping to 0. Signs, exponents and dates are refused as well.
    const Case cases[] = {
        {"1900000000", Refusal::None},
        {"1700000000", Refusal::Expired},
        {"0", Refusal::Expired},
        {"18446744073709551615", Refusal::None},
        {"18446744073709551616", Refusal::ExpiryMalformed},
        {"", Refusal::ExpiryMalformed},
        {"-1", Refusal::ExpiryMalformed},
        {"+1900000000", Refusal::ExpiryMalformed},
        {"19e8", Refusal::ExpiryMalformed},
        {"2030-01-01", Refusal::ExpiryMalformed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Name(CheckListExpiry(CString(c.expires), kBeforeExpiry)), Name(c.refusal)) << c.expires;
    // Expiry is optional: a list that doesn't name one passes at whatever time it is read.
    EXPECT_EQ(CheckListExpiry(std::nullopt, kBeforeExpiry), Refusal::None);
}
