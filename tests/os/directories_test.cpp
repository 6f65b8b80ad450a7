/*
 * Drives the Win32 directory and attribute calls with environment variables, a working directory
 * and temporary directories that the tests set up themselves. The two helpers at the top fetch a
 * path and check the reported length, and tables of variable settings run through them. A further
 * table holds three path queries to one set of buffer rules. The remaining tests change, create
 * and inspect real directories, and read GetLastError straight after a call that fails.
 * Environment and working directory belong to the whole process, so scoped objects hold each
 * change.
 */
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "win32_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

using testsupport::ScopedEnvironment;
using testsupport::ScopedCurrentDirectory;

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string WindowsDirectory()
{
    // Zeroed, so that a call that writes nothing leaves an empty string: a returned length other
    // than 0 then fails the comparison below.
    char buffer[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    EXPECT_EQ(length, std::string(buffer).size());
    return buffer;
}

std::string TempPath()
{
    char buffer[MAX_PATH] = {};
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    EXPECT_EQ(length, std::string(buffer).size());
    return buffer;
}

TEST(WindowsDirectory, FollowsTheXdgConfigurationDirectory)
{
    struct Row {
        const char* name;
        // No value means the variable is unset, a different case from one set to empty text; both
        // must fall back to HOME.
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        std::string expected;
    };
    const Row rows[] = {
        {"XDG_CONFIG_HOME wins", "/x/cfg", "/home/u", "/x/cfg"},
        {"trailing separator dropped", "/x/cfg//", "/home/u", "/x/cfg"},
        {"empty XDG_CONFIG_HOME falls back to HOME", "", "/home/u", "/home/u/.config"},
        {"unset XDG_CONFIG_HOME falls back to HOME", std::nullopt, "/home/u/", "/home/u/.config"},
        {"relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u", "/home/u/.config"},
        {"HOME at the root", std::nullopt, "/", "/.config"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", row.xdgConfigHome);
        ScopedEnvironment home("HOME", row.home);
        EXPECT_EQ(WindowsDirectory(), row.expected);
    }
}

TEST(WindowsDirectory, CreatesNothing)
{
    TempDir dir;
    // With this unset, HOME alone decides, and the answer lies inside the empty temporary
    // directory, where anything created would show.
    ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvironment home("HOME", dir.path().string());
    EXPECT_EQ(WindowsDirectory(), dir / ".config");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TempPath, EndsWithASeparator)
{
    struct Row {
        const char* name;
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    const Row rows[] = {
        {"TMPDIR gets a separator", "/x/t", "/x/t/"},
        {"TMPDIR keeps exactly one", "/x/t//", "/x/t/"},
        {"unset TMPDIR gives /tmp", std::nullopt, "/tmp/"},
        {"empty TMPDIR gives /tmp", "", "/tmp/"},
        {"relative TMPDIR gives /tmp", "t", "/tmp/"},
        {"root stays the root", "/", "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnvironment tmpdir("TMPDIR", row.tmpdir);
        EXPECT_EQ(TempPath(), row.expected);
    }
}

// Too small a buffer: the size needed, terminating zero included, and the
// buffer untouched. Large enough: the length without the zero.
TEST(DirectoryQueries, FollowTheWin32BufferConvention)
{
    TempDir dir;
    ScopedEnvironment xdg("XDG_CONFIG_HOME", "/x/cfg");
    ScopedEnvironment tmpdir("TMPDIR", "/x/t");
    // Declared after dir and so destroyed before it: the working directory is put back before the
    // temporary one goes.
    ScopedCurrentDirectory restore;
    fs::current_path(dir.path());
    // Read back instead of taken from dir, as the system reports the path with symbolic links
    // resolved.
    const std::string current = fs::current_path().string();

    struct Row {
        const char* name;
        std::function<DWORD(DWORD, char*)> query;
        std::string path;
    };
    const Row rows[] = {
        {"GetWindowsDirectoryA", [](DWORD size, char* out) { return GetWindowsDirectoryA(out, size); }, "/x/cfg"},
        {"GetTempPathA", [](DWORD size, char* out) { return GetTempPathA(size, out); }, "/x/t/"},
        {"GetCurrentDirectoryA", [](DWORD size, char* out) { return GetCurrentDirectoryA(size, out); }, current},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DWORD length = static_cast<DWORD>(row.path.size());
        // For "/x/cfg", 6 characters long, a size of 0 must give 7.
        EXPECT_EQ(row.query(0, nullptr), length + 1);

        // The buffer really has 8 bytes more than the path, so a write past the stated size lands
        // in a '#' and is seen, not lost in foreign memory.
        std::string buffer(length + 8, '#');
        // One byte short: the text would fit but its terminating zero would not, so this still
        // counts as too small.
        EXPECT_EQ(row.query(length, buffer.data()), length + 1);
        EXPECT_EQ(buffer, std::string(length + 8, '#'));

        // The smallest size that is enough: 7 for "/x/cfg", and the result drops to 6.
        EXPECT_EQ(row.query(length + 1, buffer.data()), length);
        EXPECT_EQ(std::string(buffer.c_str()), row.path);
    }
}

TEST(CurrentDirectory, ChangesWithBackslashPaths)
{
    TempDir dir;
    fs::create_directory(dir / "sub");
    ScopedCurrentDirectory restore;
    const std::string windowsStyle = dir.path().string() + "\\sub";
    ASSERT_TRUE(SetCurrentDirectoryA(windowsStyle.c_str()));

    char buffer[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
    // The reported path has its links resolved, so the expected one must be made canonical too.
    EXPECT_EQ(fs::path(buffer), fs::canonical(dir / "sub"));
}

TEST(CurrentDirectory, MissingDirectoryIsRefused)
{
    TempDir dir;
    ScopedCurrentDirectory restore;
    const fs::path before = fs::current_path();
    EXPECT_FALSE(SetCurrentDirectoryA((dir / "missing").c_str()));
    // A missing target gives this code, while CreateDirectoryA with a missing parent gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(fs::current_path(), before);
}

TEST(CreateDirectory, CreatesOnceWithBackslashPaths)
{
    TempDir dir;
    const std::string windowsStyle = dir.path().string() + "\\upTemp";
    ASSERT_TRUE(CreateDirectoryA(windowsStyle.c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(dir / "upTemp"));

    // The same call again must fail because the directory now stands, and callers can tell that
    // from other failures by the code.
    EXPECT_FALSE(CreateDirectoryA(windowsStyle.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST(CreateDirectory, MissingParentIsAPathNotFound)
{
    TempDir dir;
    EXPECT_FALSE(CreateDirectoryA((dir / "missing\\upTemp").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FileAttributes, TellDirectoriesFromFiles)
{
    TempDir dir;
    fs::create_directory(dir / "sub");
    testsupport::WriteFile(dir / "sub/file.txt", "x");
    const std::string base = dir.path().string();

    // Compared as whole values, not as bits, so an additional attribute flag would fail the test.
    EXPECT_EQ(GetFileAttributesA((base + "\\sub").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA((base + "\\sub\\file.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA((base + "\\missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
