/*
 * Checks how a listed file gets its local name from its URL, which names a client may install, and
 * which names count as equal. The verdicts come from a table shared with other code, and folding
 * is tested on plain ASCII and on two-byte characters.
 */
#include <gtest/gtest.h>

#include "InstallableName.h"
#include "InstallableNames.h"

namespace {

TEST(LocalFileName, IsTheUrlsTextAfterItsLastSlash)
{
    EXPECT_EQ(LocalFileName("http://h/a/b.dll"), "b.dll");
    EXPECT_EQ(LocalFileName("http://h/page?id=3"), "page?id=3");
    EXPECT_EQ(LocalFileName("no-slash.exe"), "no-slash.exe");
    EXPECT_EQ(LocalFileName("http://h/dir/"), "");
}

TEST(InstallableName, OnlyNamesThatMeanTheSameFileEverywhereCanBeInstalled)
{
    for (const installable_names::Row& row : installable_names::Rows()) {
        EXPECT_EQ(IsInstallableName(row.name), row.installable) << '"' << row.name << '"';
        // A reason must be given exactly when the name is refused.
        EXPECT_EQ(WhyNotInstallable(row.name).empty(), row.installable) << '"' << row.name << '"';
    }
}

TEST(InstallableName, NamesThatDifferOnlyInAsciiCaseFoldAlike)
{
    EXPECT_EQ(FoldedName("Player.DLL"), FoldedName("player.dll"));
    EXPECT_NE(FoldedName("player.dll"), FoldedName("player.dl1"));
    // The second byte of a GBK character is a character's half, not a letter.
    EXPECT_NE(FoldedName("\x81" "A.dat"), FoldedName("\x81" "a.dat"));
    // Here the two bytes form a whole character, so the A after them is a letter and folds.
    EXPECT_EQ(FoldedName("\xB0\xE6" "A.dat"), FoldedName("\xB0\xE6" "a.dat"));
}

}  // namespace
