// The version record in the record directory of the test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RecordDirectory.h"
#include "VersionRecord.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Gives each test its own record directory. read() asks the profile function directly instead of
// the record functions under test, so what they wrote is judged independently of how they read it.
class VersionRecordTest : public testing::Test {
protected:
    std::string recordFile() const { return config / "TAVROUpdate.ini"; }
    std::string read(const char* section, const char* key) const
    {
        char out[MAX_PATH] = {};
        // The default text tells an absent key from one that is present but empty.
        GetPrivateProfileStringA(section, key, "<missing>", out, sizeof out, recordFile().c_str());
        return out;
    }

    testsupport::RecordDirectory config;
};

TEST_F(VersionRecordTest, LiesInTheWindowsDirectory)
{
    EXPECT_EQ(VersionRecordPath(), CString((config.path() + "\\TAVROUpdate.ini").c_str()));
}

struct SeedCase {
    const char* name;
    const char* before;  // nullptr: no record file
};

TEST_F(VersionRecordTest, SeedingWritesTheInitialRecordWhenItReadsAsTheInitialVersion)
{
    const SeedCase cases[] = {
        {"no file", nullptr},
        {"no section", "[Other]\r\nKeep=1\r\n"},
        {"no key", "[Version]\r\nAuthor=Someone\r\n[Other]\r\nKeep=1\r\n"},
        {"initial version, other author", "[Version]\r\nVer=2.0.0.0\r\nAuthor=Someone\r\n"},
    };
    for (const SeedCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::remove(recordFile().c_str());
        if (row.before != nullptr)
            WriteFile(recordFile(), row.before);
        EXPECT_EQ(SeedVersionRecord(), "2.0.0.0");
        EXPECT_EQ(read("Version", "Ver"), "2.0.0.0");
        EXPECT_EQ(read("Version", "Author"), "TAVRO");
        if (row.before != nullptr && std::string(row.before).find("Keep") != std::string::npos) {
            EXPECT_EQ(read("Other", "Keep"), "1");
        }
    }
}

TEST_F(VersionRecordTest, AnUpdatedRecordIsLeftAsItIs)
{
    const std::string before = "[Version]\r\nVer=3.1.0.2\r\n";
    WriteFile(recordFile(), before);
    EXPECT_EQ(SeedVersionRecord(), "3.1.0.2");
    EXPECT_EQ(ReadFile(recordFile()), before);  // no "Author" is added
}

TEST_F(VersionRecordTest, ReadingAMissingRecordGivesTheInitialVersionAndWritesNothing)
{
    EXPECT_EQ(ReadInstalledVersion(), "2.0.0.0");
    EXPECT_FALSE(testsupport::Exists(recordFile()));
}

TEST_F(VersionRecordTest, ANewVersionKeepsTheAuthor)
{
    // Seeding puts the author in place; the write that follows may replace only Ver.
    SeedVersionRecord();
    EXPECT_TRUE(WriteInstalledVersion("2.0.1.5"));
    EXPECT_EQ(ReadInstalledVersion(), "2.0.1.5");
    EXPECT_EQ(read("Version", "Author"), "TAVRO");
}

TEST_F(VersionRecordTest, ALongVersionReadsAsItsFirst259Bytes)
{
    const std::string longVersion(300, '7');
    WriteInstalledVersion(longVersion.c_str());
    // 259 is MAX_PATH, 260, less the terminating zero.
    EXPECT_EQ(ReadInstalledVersion(), CString(longVersion.substr(0, 259)));
}

TEST_F(VersionRecordTest, GbkVersionTextIsKeptByteForByte)
{
    // The two bytes are one GBK character and not valid UTF-8, so any conversion on the way would
    // change them.
    const char* version = "2.0\xB0\xE6";  // 版
    WriteInstalledVersion(version);
    EXPECT_EQ(ReadInstalledVersion(), version);
}

TEST_F(VersionRecordTest, ARecordableVersionIsOneTheRecordGivesBackByteForByte)
{
    // A lone leading quote is kept, but a matching pair is stripped on reading, so only the pair
    // is refused. The literal with the zero is split because "\01" would be read as one octal
    // escape; its 5 bytes are "2.0", the zero and "1".
    const struct {
        std::string version;
        bool recordable;
    } cases[] = {
        {"2.0.1.5", true},
        {"", true},
        {"2.0 beta", true},
        {"'2.0", true},
        {"2.0\xB0\xE6", true},
        {std::string(259, '9'), true},
        {std::string(260, '9'), false},
        {"2.0\r\n1", false},
        {"2.0\n", false},
        {std::string("2.0\0" "1", 5), false},
        {" 2.0", false},
        {"2.0\t", false},
        {"'2.0'", false},
        {"\"2.0\"", false},
    };
    for (const auto& row : cases) {
        // The length is passed along so that an embedded zero reaches the check instead of ending
        // the text.
        EXPECT_EQ(IsRecordableVersion(CString(row.version.data(), static_cast<int>(row.version.size()))), row.recordable)
            << '"' << row.version << '"';
        // Proves the "true" rows against the record itself; the empty version must read back empty
        // and not as the initial one.
        if (row.recordable) {
            WriteInstalledVersion(row.version.c_str());
            EXPECT_EQ(ReadInstalledVersion(), row.version.c_str()) << "reads back changed";
        }
    }
}

}  // namespace
