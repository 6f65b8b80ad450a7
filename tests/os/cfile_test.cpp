#include "CFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The download's pattern: write a temporary file, then rename it over the
// old one in a single step.
TEST(CFileLinux, WrittenFileReplacesTheOldOne)
{
    TempDir dir;
    const std::string base = dir.path().string();
    WriteFile(dir / "player.dll", "old");
    const std::string data(100000, 'd');

    CFile file;
    ASSERT_TRUE(file.Open((base + "\\player.dll.part").c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write(data.data(), static_cast<UINT>(data.size())));
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(CFile::Rename((base + "\\player.dll.part").c_str(), (base + "\\player.dll").c_str()));

    EXPECT_EQ(ReadFile(dir / "player.dll"), data);
    EXPECT_FALSE(fs::exists(dir / "player.dll.part"));
}

TEST(CFileLinux, CreateEmptiesAnExistingFile)
{
    TempDir dir;
    WriteFile(dir / "f", "old contents");
    CFile file;
    ASSERT_TRUE(file.Open((dir / "f").c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(dir / "f"), "new");
}

TEST(CFileLinux, ClosedFileRefusesEverything)
{
    CFile file;
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Close());
}

TEST(CFileLinux, OpenInAMissingDirectoryFails)
{
    TempDir dir;
    CFile file;
    EXPECT_FALSE(file.Open((dir / "missing\\f").c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_FALSE(file.Write("x", 1));
}

TEST(CFileLinux, RemoveDeletesOnlyExistingFiles)
{
    TempDir dir;
    WriteFile(dir / "f", "x");
    EXPECT_TRUE(CFile::Remove((dir.path().string() + "\\f").c_str()));
    EXPECT_FALSE(fs::exists(dir / "f"));
    EXPECT_FALSE(CFile::Remove((dir / "f").c_str()));
}

}  // namespace
