// The list's share of installs, as clients read it.
#include <gtest/gtest.h>

#include "Rollout.h"

namespace {

TEST(RolloutShare, IsAnIntegerFrom0To100AndAnythingElseIsAMalformedList)
{
    // A missing key is no error and leaves percent empty, so callers can tell "no share given"
    // from 0 and from 100. "010" is decimal 10, not octal 8. 18446744073709551626 is 2^64 + 10 and
    // would wrap to a valid looking 10 if overflow went unnoticed.
    struct Row {
        std::optional<CString> value;
        Refusal refusal;
        std::optional<int> percent;
    } rows[] = {
        {std::nullopt, Refusal::None, std::nullopt},
        {CString("0"), Refusal::None, 0},
        {CString("5"), Refusal::None, 5},
        {CString("100"), Refusal::None, 100},
        {CString("010"), Refusal::None, 10},
        {CString(""), Refusal::RolloutMalformed, std::nullopt},
        {CString("101"), Refusal::RolloutMalformed, std::nullopt},
        {CString("-1"), Refusal::RolloutMalformed, std::nullopt},
        {CString("+5"), Refusal::RolloutMalformed, std::nullopt},
        {CString("10.5"), Refusal::RolloutMalformed, std::nullopt},
        {CString("10%"), Refusal::RolloutMalformed, std::nullopt},
        {CString("1 0"), Refusal::RolloutMalformed, std::nullopt},
        {CString("0x10"), Refusal::RolloutMalformed, std::nullopt},
        {CString("18446744073709551626"), Refusal::RolloutMalformed, std::nullopt},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, since both checks below run for every row.
        SCOPED_TRACE(row.value ? row.value->str() : "no Rollout key");
        const RolloutShare share = ReadRolloutShare(row.value);
        EXPECT_EQ(share.refusal, row.refusal);
        // A malformed value must leave percent empty too, so that no half-read number such as the
        // 10 of "10%" gets through.
        EXPECT_EQ(share.percent, row.percent);
    }
}

}  // namespace
