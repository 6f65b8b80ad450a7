// A profile write that cannot be completed leaves the file exactly as it
// was, and no temporary file behind; readers see the whole file before a
// write or the whole file after it.
#include "TempDir.h"
#include "directory_listing.h"
#include "SmallTmpfs.h"
#include "win32_api.h"

#include <gtest/gtest.h>

#include <csignal>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const std::string kRecord = "; kept\r\n[Version]\r\nVer=3.1.0.2\r\nAuthor=TAVRO\r\n";

TEST(ProfileWriteFailure, ReadOnlyDirectoryKeepsTheRecord)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories; the full-disk test covers this path";
    TempDir dir;
    const std::string file = dir / "TAVROUpdate.ini";
    WriteFile(file, kRecord);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_FALSE(WritePrivateProfileStringA("Version", "Ver", "9.9", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFile(file), kRecord);
    EXPECT_EQ(ListDirectory(dir.path().string()), std::vector<std::string>{"TAVROUpdate.ini"});
}

TEST(ProfileWriteFailure, FullDiskKeepsTheRecord)
{
    TempDir dir;
    const std::string mountPoint = dir / "small";
    fs::create_directory(mountPoint);
    SmallTmpfs disk(mountPoint, 64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const std::string file = mountPoint + "/TAVROUpdate.ini";
    WriteFile(file, kRecord);

    const std::string tooLarge(128 * 1024, 'x');
    EXPECT_FALSE(WritePrivateProfileStringA("Version", "Ver", tooLarge.c_str(), file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    const std::string after = ReadFile(file);
    EXPECT_TRUE(after == kRecord) << "the record changed; it now holds " << after.size() << " bytes";
    EXPECT_EQ(ListDirectory(mountPoint), std::vector<std::string>{"TAVROUpdate.ini"});
}

TEST(ProfileWriteFailure, MissingDirectoryCreatesNothing)
{
    TempDir dir;
    const std::string file = dir / "missing\\TAVROUpdate.ini";
    EXPECT_FALSE(WritePrivateProfileStringA("Version", "Ver", "1", file.c_str()));
    EXPECT_TRUE(ListDirectory(dir.path().string()).empty());
}

TEST(ProfileWriteFailure, DirectoryInPlaceOfTheFileStays)
{
    TempDir dir;
    const std::string file = dir / "TAVROUpdate.ini";
    fs::create_directory(file);
    EXPECT_FALSE(WritePrivateProfileStringA("Version", "Ver", "1", file.c_str()));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(ListDirectory(dir.path().string()), std::vector<std::string>{"TAVROUpdate.ini"});
}

// Text that would not read back as written would change the file's
// structure instead (a line break could smuggle in a key of its own), or
// read back changed (a version with a blank would be recorded as another).
TEST(ProfileWriteFailure, WriteThatWouldNotReadBackIsRefused)
{
    struct Row {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"line feed in value", "Version", "Ver", "1\nAuthor=evil"},
        {"carriage return in value", "Version", "Ver", "1\r"},
        {"line break in key", "Version", "V\ner", "1"},
        {"line break in section", "Ver\nsion", "Ver", "1"},
        {"equals sign in key", "Version", "V=er", "1"},
        {"key that is a comment", "Version", ";Ver", "1"},
        {"key that is a section", "Version", "[Ver]", "1"},
        {"closing bracket in section", "Ver]sion", "Ver", "1"},
        {"blanks around key", "Version", " Ver", "1"},
        {"value in single quotes", "Version", "Ver", "'8'"},
        {"value in double quotes", "Version", "Ver", "\"x\""},
        {"blank before value", "Version", "Ver", " a"},
        {"blank after value", "Version", "Ver", "2.0.1.0 "},
        {"tab before value", "Version", "Ver", "\t2.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string file = dir / "TAVROUpdate.ini";
        WriteFile(file, kRecord);
        EXPECT_FALSE(WritePrivateProfileStringA(row.section, row.key, row.value, file.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(ReadFile(file), kRecord);
    }
}

// A write killed half way leaves its temporary file under the one name a
// write of that file uses; the next write removes it.
TEST(ProfileWrite, RemovesWhatAKilledWriteLeftBehind)
{
    TempDir dir;
    const std::string file = dir / "TAVROUpdate.ini";
    const std::string leftover = dir / ".TAVROUpdate.ini.tmp";
    WriteFile(file, kRecord);
    const std::string large(8 << 20, 'v');
    for (int attempt = 0; attempt < 50 && !testsupport::Exists(leftover); ++attempt) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            for (;;)
                WritePrivateProfileStringA("Version", "Big", large.c_str(), file.c_str());
        }
        for (int wait = 0; wait < 20000 && !testsupport::Exists(leftover); ++wait)
            ::usleep(100);
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
    }
    ASSERT_TRUE(testsupport::Exists(leftover)) << "no kill landed during a write";

    ASSERT_TRUE(WritePrivateProfileStringA("Version", "Ver", "4.0", file.c_str()));
    EXPECT_EQ(ListDirectory(dir.path().string()), std::vector<std::string>{"TAVROUpdate.ini"});
    char buffer[MAX_PATH];
    GetPrivateProfileStringA("Version", "Ver", "", buffer, sizeof buffer, file.c_str());
    EXPECT_STREQ(buffer, "4.0");
}

// Reads and writes from several threads at once: each read gives a value
// that some write stored, never a mix or a value of a text already let go.
// The pauses let each version settle, so that the readers share its kept
// text until the next write replaces it.
TEST(ProfileWrite, ReadersOnOtherThreadsSeeWholeValues)
{
    TempDir dir;
    const std::string file = dir / "TAVROUpdate.ini";
    WriteFile(file, "[Version]\r\nVer=v0\r\n");
    std::atomic<bool> writing{true};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader) {
        readers.emplace_back([&] {
            char buffer[MAX_PATH];
            while (writing) {
                GetPrivateProfileStringA("Version", "Ver", "", buffer, sizeof buffer, file.c_str());
                const std::string value = buffer;
                if (value.size() < 2 || value[0] != 'v' || value.find_first_not_of("0123456789", 1) != std::string::npos)
                    ++bad;
            }
        });
    }
    for (int write = 1; write <= 20; ++write) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        EXPECT_TRUE(WritePrivateProfileStringA("Version", "Ver", ("v" + std::to_string(write)).c_str(), file.c_str()));
    }
    writing = false;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
}

TEST(ProfileWrite, KeepsThePermissionsOfTheFile)
{
    TempDir dir;
    const std::string file = dir / "TAVROUpdate.ini";
    WriteFile(file, kRecord);
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileStringA("Version", "Ver", "4.0", file.c_str()));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(ProfileWrite, BackslashesInThePathAreSeparators)
{
    TempDir dir;
    fs::create_directory(dir / "config");
    const std::string windowsStyle = dir.path().string() + "\\config\\TAVROUpdate.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("Version", "Ver", "2.0.0.0", windowsStyle.c_str()));
    EXPECT_EQ(ReadFile(dir / "config/TAVROUpdate.ini"), "[Version]\r\nVer=2.0.0.0\r\n");
    char buffer[MAX_PATH];
    EXPECT_EQ(GetPrivateProfileStringA("Version", "Ver", "", buffer, sizeof buffer, windowsStyle.c_str()), 7u);
    EXPECT_STREQ(buffer, "2.0.0.0");
}

}  // namespace
