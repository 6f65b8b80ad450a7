// The start's recovery on journals written by hand: what it removes, what it
// puts back, and what it never touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "InstallRecovery.h"
#include "RecordDirectory.h"
#include "TempDir.h"
#include "win32_api.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

class Recovery : public testing::Test {
protected:
    Recovery() { WriteFile(config / "TAVROUpdate.ini", "[Version]\r\nVer=2.0.0.4\r\n"); }

    void writeJournal(const std::string& fields)
    {
        WriteFile(config / "TAVROUpdate.journal", "TAVROUpdate installation\n" + fields + "end\n");
    }
    // The program's own files there (on Windows, the Windows directory).
    std::vector<std::string> besideTheRecord() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(config.path()))
            if (entry.path().filename().string().rfind("TAVROUpdate", 0) == 0)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::RecordDirectory config;
    testsupport::TempDir install;
};

TEST_F(Recovery, AJournalThatNamesWhatIsNotTheInstallationsIsRemovedAloneAndTouchesNothing)
{
    WriteFile(install / "a.dll", "the user's");
    WriteFile(install / "a.dll.tavro-new", "the user's too");
    const std::string directory = install.path().string();
    const std::string journals[] = {
        "state switching\ndirectory relative\\dir\nversion 2.0.1.0\nnew a.dll\n",
        "state switching\ndirectory " + directory + "\nversion 2.0.1.0\nnew ..\\a.dll\n",
        "state switching\ndirectory " + directory + "\nversion 2.0.1.0\nnew sub/a.dll\n",
        "state committed\ndirectory " + directory + "\nversion 2.0.1.0\nleftover " + directory + "/a.dll\n",
        "state switching\ndirectory " + directory + "\nversion 2.0.1.0\nnew a.dll\nunknown field\n",
        "state halfway\ndirectory " + directory + "\nversion 2.0.1.0\nnew a.dll\n",
    };
    for (const std::string& journal : journals) {
        SCOPED_TRACE(journal);
        writeJournal(journal);
        RecoverInterruptedInstallation();
        EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});
        EXPECT_EQ(ReadFile(install / "a.dll"), "the user's");
        EXPECT_EQ(ReadFile(install / "a.dll.tavro-new"), "the user's too");
    }
    // Cut short: the last line missing.
    WriteFile(config / "TAVROUpdate.journal", "TAVROUpdate installation\nstate switching\ndirectory " + directory +
                                                  "\nversion 2.0.1.0\nnew a.dll\n");
    RecoverInterruptedInstallation();
    EXPECT_EQ(ReadFile(install / "a.dll"), "the user's");
    EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});
}

TEST_F(Recovery, LeftoverBackupsGoAndAJournalWrittenHalfWayIsRemoved)
{
    const std::string directory = install.path().string();
    WriteFile(install / "player.dll", "new player");
    WriteFile(install / "player.dll.tavro-old", "old player, in use when it was switched");
    writeJournal("state cleanup\ndirectory " + directory + "\nversion 2.0.1.0\nleftover " + directory +
                 "/player.dll.tavro-old\n");
    WriteFile(config / "TAVROUpdate.journal.new", "TAVROUpdate inst");
    RecoverInterruptedInstallation();
    EXPECT_FALSE(fs::exists(install / "player.dll.tavro-old"));
    EXPECT_EQ(ReadFile(install / "player.dll"), "new player");
    EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});

    WriteFile(config / "TAVROUpdate.journal.new", "TAVROUpdate inst");
    RecoverInterruptedInstallation();
    EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});
}

TEST_F(Recovery, ACommittedInstallationIsFinishedOrUndoneByWhatTheRecordTakes)
{
    const std::string directory = install.path().string();
    // The directory goes first: the record must be a file when the test ends.
    for (const bool recordTakesIt : {false, true}) {
        SCOPED_TRACE(recordTakesIt ? "the record takes the version" : "the record is a directory");
        fs::remove_all(config / "TAVROUpdate.ini");
        if (recordTakesIt)
            WriteFile(config / "TAVROUpdate.ini", "[Version]\r\nVer=2.0.0.4\r\n");
        else
            fs::create_directory(config / "TAVROUpdate.ini");
        WriteFile(install / "a.dll", "new a");
        WriteFile(install / "a.dll.tavro-old", "old a");
        WriteFile(install / "b.dat", "new b");
        writeJournal("state committed\ndirectory " + directory + "\nversion 2.0.1.0\nold a.dll\nnew b.dat\n");
        RecoverInterruptedInstallation();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(install.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        if (recordTakesIt) {
            EXPECT_EQ(names, (std::vector<std::string>{"a.dll", "b.dat"}));
            EXPECT_EQ(ReadFile(install / "a.dll"), "new a");
            char version[MAX_PATH] = {};
            GetPrivateProfileStringA("Version", "Ver", "", version, MAX_PATH, (config / "TAVROUpdate.ini").c_str());
            EXPECT_STREQ(version, "2.0.1.0");
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"a.dll"});
            EXPECT_EQ(ReadFile(install / "a.dll"), "old a");
        }
        EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});
    }
}

}  // namespace
