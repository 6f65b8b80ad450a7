// Each install's place in line for staged rollouts: drawn once for each
// install directory from the system's random source, kept beside the
// record, and drawn anew only when what is kept there is no place of that
// directory's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "PlaceInLine.h"
#include "RecordDirectory.h"
#include "Rollout.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The exact text of a kept place. The tests compare whole files with it, and derive most of their
// damaged files from it.
std::string placeText(const std::string& directory, const std::string& place)
{
    return "TAVROUpdate place\ndirectory " + directory + "\nplace " + place + "\nend\n";
}

class PlaceInLineTest : public testing::Test {
protected:
    // The file of `directory`'s place, by the name the program gives it.
    std::string pathOf(const std::string& directory) const
    {
        // Only the last component of the program's path is kept, after either kind of slash, and
        // looked for in this test's record directory.
        const std::string path = PlaceInLinePath(CString(directory.c_str())).str();
        return config / path.substr(path.find_last_of("\\/") + 1);
    }
    std::optional<int> placeOf(const std::string& directory) const { return PlaceInLine(CString(directory.c_str())); }

    testsupport::RecordDirectory config;
    testsupport::TempDir install;
    // Initialised from `install`, so it must stay declared after it.
    const std::string directory = install.path().string();
};

TEST_F(PlaceInLineTest, IsDrawnOnceForEachInstallDirectoryAndKeptBesideTheRecord)
{
    const std::optional<int> place = placeOf(directory);
    ASSERT_TRUE(place.has_value());
    EXPECT_GE(*place, 0);
    EXPECT_LT(*place, kRolloutPlaces);
    const std::string kept = ReadFile(pathOf(directory));
    EXPECT_EQ(kept, placeText(directory, std::to_string(*place)));
    // Reading the file back as well shows that a later call neither draws again nor rewrites it.
    // Fresh draws from 100 places would match three times running about once in a million.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(placeOf(directory), place);
        EXPECT_EQ(ReadFile(pathOf(directory)), kept);
    }
    // This directory is never created: a place depends on the path, not on anything being there.
    // Its file must be a separate one, or its draw would overwrite the first place.
    const std::string other = (install.path() / "another").string();
    EXPECT_NE(pathOf(other), pathOf(directory));
    EXPECT_TRUE(placeOf(other).has_value());
    EXPECT_EQ(ReadFile(pathOf(directory)), kept);
}

TEST_F(PlaceInLineTest, WhatIsKeptThatIsNoPlaceOfThisDirectorysIsDrawnAnew)
{
    // Each row spoils one thing. The cut at 50 characters shortens the text for a directory path
    // of more than 8: the header and "directory " take 28, and what follows the path takes 14.
    struct Row {
        const char* what;
        std::string kept;
    } rows[] = {
        {"an empty file", ""},
        {"bytes of no place", "37\n"},
        {"the place of another directory", placeText(directory + "-old", "37")},
        {"a place past 99", placeText(directory, "100")},
        {"a place with a leading zero", placeText(directory, "07")},
        {"a place with a sign", placeText(directory, "+7")},
        {"a place cut short", placeText(directory, "37").substr(0, 50)},
        {"a place with a line after its end", placeText(directory, "37") + "place 3\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(pathOf(directory), row.kept);
        const std::optional<int> place = placeOf(directory);
        ASSERT_TRUE(place.has_value());
        // The bad file must have been replaced by a well-formed one holding the place just
        // returned, which the next call then reads back.
        EXPECT_EQ(ReadFile(pathOf(directory)), placeText(directory, std::to_string(*place)));
        EXPECT_EQ(placeOf(directory), place);
    }
    // The counterpart to the rows: a well-formed file is believed and its 37 returned, so the rows
    // are redrawn for their flaws and not because kept files are ignored.
    WriteFile(pathOf(directory), placeText(directory, "37"));
    EXPECT_EQ(placeOf(directory), 37);
}

TEST_F(PlaceInLineTest, ALinkInItsPlaceIsRemovedNeverFollowed)
{
    testsupport::TempDir elsewhere;
    const std::string target = elsewhere / "someone-elses";
    // The target holds a valid place for this very directory, so a program that followed the link
    // would accept the 5. The link check and the unchanged target below tell that apart from a new
    // draw.
    WriteFile(target, placeText(directory, "5"));
    std::error_code error;
    fs::create_symlink(target, pathOf(directory), error);
    if (error)
        GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    const std::optional<int> place = placeOf(directory);
    ASSERT_TRUE(place.has_value());
    EXPECT_FALSE(fs::is_symlink(pathOf(directory)));
    EXPECT_EQ(ReadFile(pathOf(directory)), placeText(directory, std::to_string(*place)));
    EXPECT_EQ(ReadFile(target), placeText(directory, "5"));
}

TEST_F(PlaceInLineTest, ADirectoryInItsPlaceLeavesTheInstallWithoutOne)
{
    fs::create_directory(pathOf(directory));
    // With no file to keep it in, no place is reported at all, rather than one that would differ
    // at the next run. The directory itself is left alone.
    EXPECT_EQ(placeOf(directory), std::nullopt);
    EXPECT_TRUE(fs::is_directory(pathOf(directory)));
    fs::remove(pathOf(directory));
}

// Real places, drawn from the system's random source for a thousand
// install directories: each share lets through about that share of them,
// and the same ones at the next run. Within 5 points, more than three
// standard deviations even at 50 % (1.6 points for 1,000 installs).
TEST_F(PlaceInLineTest, AThousandInstallsTakeAShareWithinAFewPointsOfIt)
{
    constexpr int kInstalls = 1000;
    std::vector<int> places;
    for (int i = 0; i < kInstalls; ++i) {
        const std::optional<int> place = placeOf((install.path() / std::to_string(i)).string());
        ASSERT_TRUE(place.has_value());
        places.push_back(*place);
    }
    // 0 and 100 are the ends of the range, where TakesRollout should let through none and all of
    // the places.
    for (const int percent : {0, 5, 10, 25, 50, 90, 100}) {
        SCOPED_TRACE(percent);
        int taken = 0;
        for (const int place : places)
            taken += TakesRollout(place, percent) ? 1 : 0;
        EXPECT_NEAR(100.0 * taken / kInstalls, percent, 5.0);
    }
    // The shares above are tested at a few percentages only. A thousand even draws leave a given
    // place out about once in 23,000 times, so nearly all 100 should occur.
    EXPECT_GT(std::set<int>(places.begin(), places.end()).size(), 90u) << "the places are not spread over 0 to 99";
    // Asks again for every 97th install, 11 in all from 0 to 970, after the other places were
    // drawn, to show that none of those was disturbed.
    for (int i = 0; i < kInstalls; i += 97)
        EXPECT_EQ(placeOf((install.path() / std::to_string(i)).string()), places[static_cast<size_t>(i)]);
    for (int i = 0; i < kInstalls; ++i)
        fs::remove(pathOf((install.path() / std::to_string(i)).string()));
}

}  // namespace
