// The working files' primitives, the same on both targets: directories of
// this user's own, and files that CFile makes anew.
#include "CFile.h"
#include "PrivateDirectory.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Joins with the host's separator; the tests that need a trailing backslash build their path
// themselves.
CString inDirectory(const TempDir& dir, const std::string& name) { return CString((dir / name).c_str()); }

TEST(PrivateDirectory, AMadeDirectoryIsTheUsersOwnAndIsMadeOnce)
{
    TempDir dir;
    const CString path = inDirectory(dir, "work");
    ASSERT_TRUE(private_directory::Make(path));
    EXPECT_TRUE(private_directory::IsOwn(path));
    EXPECT_FALSE(private_directory::Make(path)) << "it stands already";
    WriteFile(dir / "file", "x");
    // A plain file under the name blocks the making just as a directory does.
    EXPECT_FALSE(private_directory::Make(inDirectory(dir, "file")));
}

TEST(PrivateDirectory, OnlyADirectoryIsOwn)
{
    TempDir dir;
    WriteFile(dir / "file", "x");
    EXPECT_FALSE(private_directory::IsOwn(inDirectory(dir, "file")));
    EXPECT_FALSE(private_directory::IsOwn(inDirectory(dir, "missing")));
}

TEST(PrivateDirectory, ANewDirectoryHasItsPrefixAndARandomNameAndIsFoundAgain)
{
    TempDir dir;
    // The prefix is appended directly to the parent, so the parent must already end in a
    // separator.
    const CString parent = CString(dir.path().string().c_str()) + "\\";
    const CString first = private_directory::MakeNew(parent, "TAVROUpdate-");
    const CString second = private_directory::MakeNew(parent, "TAVROUpdate-");
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_NE(first, second);
    for (const CString& made : {first, second}) {
        EXPECT_EQ(made.Mid(0, parent.GetLength() + 12), parent + "TAVROUpdate-");
        // The prefix has 12 characters, then come 6 random ones and the closing backslash: a
        // parent of 10 characters gives 29.
        EXPECT_EQ(made.GetLength(), parent.GetLength() + 12 + 6 + 1);
        EXPECT_EQ(made.Right(1), "\\");
        EXPECT_TRUE(private_directory::IsOwn(made));
    }
    // Shares the first 11 characters of the prefix but has a dot for the hyphen, so the search
    // must leave it out.
    WriteFile(dir / "TAVROUpdate.log", "");
    std::vector<CString> names = private_directory::NamesStartingWith(parent, "TAVROUpdate-");
    std::sort(names.begin(), names.end());
    // Found names come without parent or closing backslash, hence 12 + 6 = 18 characters. Both
    // lists are sorted, since random names may be found in either order.
    std::vector<CString> made = {first.Mid(parent.GetLength(), 18), second.Mid(parent.GetLength(), 18)};
    std::sort(made.begin(), made.end());
    EXPECT_EQ(names, made);
}

TEST(CFile, MakesEachFileAnewInPlaceOfWhatStoodThere)
{
    TempDir dir;
    // Longer than the new text on purpose: if the old file were written over without being
    // emptied, its tail would remain after "ours".
    WriteFile(dir / "TemUpLst.ini.part", "someone else's text, longer than ours");
    CFile file;
    ASSERT_TRUE(file.Open((dir / "TemUpLst.ini.part").c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write("ours", 4));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(dir / "TemUpLst.ini.part"), "ours");

    // What cannot be removed, cannot be written either.
    fs::create_directory(dir / "a directory");
    // The same object is used again after its Close, so the refusal comes from the directory and
    // not from a file still open.
    EXPECT_FALSE(file.Open((dir / "a directory").c_str(), CFile::modeCreate | CFile::modeWrite));
}

}  // namespace
