/*
 * Runs copies and deletes through SHFileOperationA on temporary directories and compares the
 * return value with what is on disk afterwards. Copy and Delete build the path lists and the
 * operation structure, and the StagedCopy fixture supplies a staging and an install directory. The
 * last test fills the structure itself, so that it can also pass relative, empty and null paths.
 */
#include "ScopedEnvironment.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "directory_listing.h"
#include "win32_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::ScopedCurrentDirectory;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A path list of one path: the path, its zero, and the zero that ends the list.
std::string PathList(const std::string& path)
{
    return path + std::string(2, '\0');
}

int Copy(const std::string& from, const std::string& to)
{
    // The structure holds bare pointers into these strings, so they are named locals that live
    // until the operation has returned.
    const std::string fromList = PathList(from);
    const std::string toList = PathList(to);
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = fromList.c_str();
    operation.pTo = toList.c_str();
    // FOF_FILESONLY asks that a wildcard take files only, and FOF_NOCONFIRMATION lets existing
    // files be replaced without a question.
    operation.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
    return SHFileOperationA(&operation);
}

int Delete(const std::string& path)
{
    const std::string list = PathList(path);
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    // The flags are those of Copy, yet a directory named without a wildcard must still go with its
    // contents; RemovesADirectoryWithAllItHolds checks that.
    operation.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
    return SHFileOperationA(&operation);
}

// The staging and install directories of an update, with the program's
// Windows-style names for them.
class StagedCopy : public ::testing::Test {
protected:
    StagedCopy()
    {
        // dir_ is declared further down but, as a member, is already constructed when this body
        // runs.
        fs::create_directory(staging());
        fs::create_directory(install());
    }
    std::string staging() const { return dir_ / "upTemp"; }
    std::string install() const { return dir_ / "install"; }
    std::string stagedFiles() const { return dir_.path().string() + "\\upTemp\\*.*"; }

    TempDir dir_;
};

TEST_F(StagedCopy, CopiesEveryFileAndReplacesOldOnes)
{
    WriteFile(staging() + "/TAVROSetUp.exe", "new setup");
    WriteFile(staging() + "/player.dll", "new dll");
    WriteFile(staging() + "/.hidden", "dot file");
    WriteFile(install() + "/player.dll", "old dll");
    WriteFile(install() + "/keep.txt", "untouched");

    EXPECT_EQ(Copy(stagedFiles(), install()), 0);

    // The expected names stand in byte order: the dot first, then upper case, then lower case.
    EXPECT_EQ(ListDirectory(install()),
              (std::vector<std::string>{".hidden", "TAVROSetUp.exe", "keep.txt", "player.dll"}));
    EXPECT_EQ(ReadFile(install() + "/TAVROSetUp.exe"), "new setup");
    EXPECT_EQ(ReadFile(install() + "/player.dll"), "new dll");
    EXPECT_EQ(ReadFile(install() + "/keep.txt"), "untouched");
    // The source must still be there: this is a copy and not a move.
    EXPECT_EQ(ReadFile(staging() + "/player.dll"), "new dll");
}

TEST_F(StagedCopy, LeavesSubdirectoriesAndLinksOut)
{
    WriteFile(staging() + "/file.txt", "x");
    fs::create_directory(staging() + "/sub");
    WriteFile(staging() + "/sub/inner.txt", "y");
    WriteFile(dir_ / "outside.txt", "secret");
    // The link leads to a regular file outside staging; if it were followed, "secret" would end up
    // in the install directory.
    fs::create_symlink(dir_ / "outside.txt", staging() + "/link.txt");

    EXPECT_EQ(Copy(stagedFiles(), install()), 0);
    EXPECT_EQ(ListDirectory(install()), std::vector<std::string>{"file.txt"});
}

TEST_F(StagedCopy, BareStarIsTheSameWildcard)
{
    WriteFile(staging() + "/file.txt", "x");
    EXPECT_EQ(Copy(dir_.path().string() + "\\upTemp\\*", install()), 0);
    EXPECT_EQ(ListDirectory(install()), std::vector<std::string>{"file.txt"});
}

TEST_F(StagedCopy, EmptyStagingDirectoryCopiesNothing)
{
    // A wildcard that matches nothing in an existing directory is a success; a missing directory,
    // tested below, is a failure.
    EXPECT_EQ(Copy(stagedFiles(), install()), 0);
    EXPECT_TRUE(fs::is_empty(install()));
}

TEST_F(StagedCopy, MissingTargetDirectoryFails)
{
    WriteFile(staging() + "/file.txt", "x");
    // The target directory has to exist beforehand, and the failed copy must not create it.
    EXPECT_NE(Copy(stagedFiles(), dir_ / "missing"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(StagedCopy, MissingStagingDirectoryFails)
{
    EXPECT_NE(Copy(dir_.path().string() + "\\absent\\*.*", install()), 0);
}

TEST_F(StagedCopy, AFullDiskFailsTheCopy)
{
    // The small disk is mounted over the install directory, so the 128 KiB file runs out of room
    // there. As a local it is destroyed before the fixture's dir_, which contains the mount point.
    SmallTmpfs disk(install(), 64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    WriteFile(staging() + "/player.dll", std::string(128 * 1024, 'n'));
    EXPECT_NE(Copy(stagedFiles(), install()), 0);
}

TEST_F(StagedCopy, ADirectoryOrALinkInTheWayFailsTheCopy)
{
    WriteFile(staging() + "/player.dll", "new dll");
    WriteFile(dir_ / "outside.txt", "kept");
    for (const char* obstacle : {"directory", "link"}) {
        SCOPED_TRACE(obstacle);
        // Clears the obstacle of the round before; in the first round there is nothing to remove,
        // which is no error.
        fs::remove_all(install() + "/player.dll");
        if (std::string(obstacle) == "directory")
            fs::create_directory(install() + "/player.dll");
        else
            fs::create_symlink(dir_ / "outside.txt", install() + "/player.dll");
        EXPECT_NE(Copy(stagedFiles(), install()), 0);
        // Writing through the link would have turned this text into "new dll".
        EXPECT_EQ(ReadFile(dir_ / "outside.txt"), "kept");
    }
}

TEST(ShellDelete, RemovesAFile)
{
    TempDir dir;
    WriteFile(dir / "TemUpLst.ini", "[Version]\r\n");
    EXPECT_EQ(Delete(dir.path().string() + "\\TemUpLst.ini"), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ShellDelete, RemovesADirectoryWithAllItHolds)
{
    TempDir dir;
    fs::create_directories(dir / "upTemp/sub");
    WriteFile(dir / "upTemp/a.txt", "a");
    WriteFile(dir / "upTemp/sub/b.txt", "b");
    EXPECT_EQ(Delete(dir.path().string() + "\\upTemp"), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ShellDelete, RemovesALinkButNotWhatItPointsTo)
{
    TempDir dir;
    fs::create_directory(dir / "target");
    WriteFile(dir / "target/kept.txt", "k");
    fs::create_directory_symlink(dir / "target", dir / "link");
    // Here the link points to a directory, so a delete that followed it would take kept.txt as
    // well.
    EXPECT_EQ(Delete(dir / "link"), 0);
    EXPECT_EQ(ReadFile(dir / "target/kept.txt"), "k");
}

TEST(ShellDelete, MissingPathFails)
{
    TempDir dir;
    EXPECT_NE(Delete(dir / "missing"), 0);
}

TEST(ShellFileOperation, RefusesPathsThatAreNotAbsolute)
{
    TempDir dir;
    WriteFile(dir / "victim.txt", "v");
    fs::create_directory(dir / "install");
    const std::string install = dir / "install";
    const std::string victim = dir / "victim.txt";
    // Relative paths would be resolved against the directory that holds them.
    ScopedCurrentDirectory restore;
    fs::current_path(dir.path());
    const struct {
        const char* name;
        const char* from;
        const char* to;
        UINT operation;
    } rows[] = {
        {"relative delete", "victim.txt", nullptr, FO_DELETE},
        {"relative copy source", "victim.txt", install.c_str(), FO_COPY},
        {"relative copy target", victim.c_str(), "install", FO_COPY},
        {"empty delete list", "", nullptr, FO_DELETE},
        {"NULL delete list", nullptr, nullptr, FO_DELETE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty row becomes a list of two zeros, while a NULL row must reach the call as a null
        // pointer; the choice is therefore made again when pFrom and pTo are set.
        const std::string from = row.from ? PathList(row.from) : "";
        const std::string to = row.to ? PathList(row.to) : "";
        SHFILEOPSTRUCTA operation{};
        operation.wFunc = row.operation;
        operation.pFrom = row.from ? from.c_str() : nullptr;
        operation.pTo = row.to ? to.c_str() : nullptr;
        operation.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
        EXPECT_NE(SHFileOperationA(&operation), 0);
        // Checked after each row, since a nonzero return alone would not show that nothing was
        // deleted or copied.
        EXPECT_EQ(ReadFile(dir / "victim.txt"), "v");
        EXPECT_TRUE(fs::is_empty(install));
    }
}

}  // namespace
