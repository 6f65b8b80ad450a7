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

// Writing back starts every few MiB as a file grows; neither that nor a
// second opening of the same file may change a byte of what was written.
TEST(CFileLinux, AFileWrittenInPiecesPastManyWritebackStepsReadsBackWhole)
{
    TempDir dir;
    std::string data(20 * 1024 * 1024 + 3, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 % 251);
    const size_t piece = 1024 * 1024 + 7;
    for (const size_t size : {data.size(), piece + 1}) {
        SCOPED_TRACE(size);
        CFile file;
        ASSERT_TRUE(file.Open((dir / "big").c_str(), CFile::modeCreate | CFile::modeWrite));
        for (size_t at = 0; at < size; at += piece)
            ASSERT_TRUE(file.Write(data.data() + at, static_cast<UINT>(std::min(piece, size - at))));
        ASSERT_TRUE(file.Close());
        EXPECT_TRUE(ReadFile(dir / "big") == data.substr(0, size));
    }
}

// A link waiting under the name is taken away, never followed: the file
// it points to keeps its bytes, whether a link to a file or to none.
TEST(CFileLinux, CreateReplacesALinkAndNeverWritesThroughIt)
{
    TempDir dir;
    WriteFile(dir / "outside", "not ours");
    for (const char* target : {"outside", "nowhere"}) {
        SCOPED_TRACE(target);
        fs::remove(dir / "f");
        fs::create_symlink(dir / target, dir / "f");
        CFile file;
        ASSERT_TRUE(file.Open((dir / "f").c_str(), CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Close());
        EXPECT_FALSE(fs::is_symlink(dir / "f"));
        EXPECT_EQ(ReadFile(dir / "f"), "new");
        EXPECT_EQ(ReadFile(dir / "outside"), "not ours");
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

// A directory is the user's own only when no one else may change it, and
// a link to one is no directory of anyone's.
TEST(PrivateDirectoryLinux, OneThatOthersMayEnterOrThatIsALinkIsNotOwn)
{
    TempDir dir;
    const CString own = (dir / "own").c_str();
    ASSERT_TRUE(private_directory::Make(own));
    EXPECT_EQ(fs::status(dir / "own").permissions(), fs::perms::owner_all);
    fs::create_directory_symlink(dir / "own", dir / "link");
    EXPECT_FALSE(private_directory::IsOwn((dir / "link").c_str()));
    for (const fs::perms others : {fs::perms::group_write, fs::perms::others_read, fs::perms::others_exec}) {
        fs::permissions(dir / "own", fs::perms::owner_all | others);
        EXPECT_FALSE(private_directory::IsOwn(own));
    }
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
