// The start's recovery on journals written by hand: what it removes, what it
// puts back, and what it never touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "InstallRecovery.h"
#include "JournalFields.h"
#include "RecordDirectory.h"
#include "TempDir.h"
#include "win32_api.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::vector<std::string> namesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class JournalRecovery : public testing::Test {
protected:
    JournalRecovery() { WriteFile(config / "TAVROUpdate.ini", "[Version]\r\nVer=2.0.0.4\r\n"); }

    // The journal of the directory `started`, by default the install directory.
    void writeJournal(const std::string& fields, const std::string& started = "")
    {
        WriteFile(config / stateName(started.empty() ? directory : started),
                  "TAVROUpdate installation\n" + fields + "end\n");
    }
    std::string rejected(const std::string& started = "") const
    {
        return stateName(started.empty() ? directory : started, ".journal.rejected");
    }
    // The program's own files there (on Windows, the Windows directory).
    std::vector<std::string> besideTheRecord() const
    {
        std::vector<std::string> names;
        for (const std::string& name : namesIn(config.path()))
            if (name.rfind("TAVROUpdate", 0) == 0)
                names.push_back(name);
        return names;
    }
    std::string installedVersion() const
    {
        char version[MAX_PATH] = {};
        GetPrivateProfileStringA("Version", "Ver", "", version, MAX_PATH, (config / "TAVROUpdate.ini").c_str());
        return version;
    }

    testsupport::RecordDirectory config;
    testsupport::TempDir install;
    const std::string directory = install.path().string();
};

TEST_F(JournalRecovery, AJournalThatDoesNotShowItsFilesToBeTheInstallationsIsSetAsideAndTouchesNothing)
{
    testsupport::TempDir outside;
    WriteFile(outside / "precious.txt", "precious");
    WriteFile(install / "a.dll", "the user's");
    WriteFile(install / "a.dll.tavro-new", "the user's too");
    WriteFile(install / "a.dll.tavro-old", "the user's old");
    WriteFile(install / "c.dat", "the user's c");
    const std::string head = "directory " + directory + "\nversion 2.0.1.0\n";
    const std::string userA = identityOf(install / "a.dll");
    struct Row {
        const char* what;
        std::string fields;
    } rows[] = {
        {"a relative directory", "state switching\ndirectory relative\\dir\nversion 2.0.1.0\nnew " +
                                     digestOf("the user's too") + " a.dll\n"},
        {"a directory that leaves through ..", "state switching\ndirectory " + directory + "/../" +
                                                   outside.path().filename().string() + "\nversion 2.0.1.0\nnew " +
                                                   digestOf("precious") + " precious.txt\n"},
        {"a directory with a . segment", "state switching\ndirectory " + directory + "/.\nversion 2.0.1.0\nnew " +
                                             digestOf("the user's too") + " a.dll\n"},
        {"a name that leaves the directory", "state switching\n" + head + "new " + digestOf("x") + " ..\\a.dll\n"},
        {"a name in a sub-folder", "state switching\n" + head + "new " + digestOf("x") + " sub/a.dll\n"},
        {"a leftover that is no backup", "state cleanup\n" + head + "leftover " + userA + " " + directory + "/a.dll\n"},
        {"an unknown field", "state switching\n" + head + "new " + digestOf("the user's too") + " a.dll\nunknown x\n"},
        {"an unknown state", "state halfway\n" + head + "new " + digestOf("the user's too") + " a.dll\n"},
        {"a file without its size and hash", "state switching\n" + head + "new a.dll\n"},
        {"a new copy that is not the new file", "state switching\n" + head + "new " + digestOf("new a") + " a.dll\n"},
        {"a new copy longer than the new file", "state preparing\n" + head + "new " + digestOf("new a") + " a.dll\n"},
        {"a switched-in file that is not the new file",
         "state switching\n" + head + "new " + digestOf("new c") + " c.dat\n"},
        {"a backup that is not the old file", "state switching\n" + head + "old " + digestOf("the user's too") + " " +
                                                  userA + " a.dll\n"},
        {"a committed installation's backup that is not the old file",
         "state committed\n" + head + "old " + digestOf("the user's too") + " " + userA + " a.dll\n"},
        {"a leftover that is not the backup it was",
         "state cleanup\n" + head + "leftover " + userA + " " + directory + "/a.dll.tavro-old\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeJournal(row.fields);
        EXPECT_EQ(RecoverInterruptedInstallation(directory.c_str()), Recovery::SetAside);
        EXPECT_EQ(besideTheRecord(), (std::vector<std::string>{rejected(), "TAVROUpdate.ini"}));
        EXPECT_EQ(ReadFile(config / rejected()),
                  "TAVROUpdate installation\n" + row.fields + "end\n");
        EXPECT_EQ(namesIn(install.path()),
                  (std::vector<std::string>{"a.dll", "a.dll.tavro-new", "a.dll.tavro-old", "c.dat"}));
        EXPECT_EQ(ReadFile(install / "a.dll"), "the user's");
        EXPECT_EQ(ReadFile(install / "a.dll.tavro-new"), "the user's too");
        EXPECT_EQ(ReadFile(install / "a.dll.tavro-old"), "the user's old");
        EXPECT_EQ(ReadFile(install / "c.dat"), "the user's c");
        EXPECT_EQ(namesIn(outside.path()), std::vector<std::string>{"precious.txt"});
        EXPECT_EQ(installedVersion(), "2.0.0.4");
    }
    // Cut short: the last line missing.
    WriteFile(config / stateName(directory),
              "TAVROUpdate installation\nstate switching\n" + head + "new " + digestOf("the user's too") + " a.dll\n");
    EXPECT_EQ(RecoverInterruptedInstallation(directory.c_str()), Recovery::SetAside);
    EXPECT_EQ(ReadFile(install / "a.dll.tavro-new"), "the user's too");
    EXPECT_EQ(besideTheRecord(), (std::vector<std::string>{rejected(), "TAVROUpdate.ini"}));
}

// Started in a directory written with dots or reached through a link, the
// program follows no journal: the path would name another directory once
// something above it is renamed or relinked.
TEST_F(JournalRecovery, AJournalForADirectoryThatIsNotAPlainPathIsSetAside)
{
    testsupport::TempDir outside;
    WriteFile(outside / "precious.txt", "precious");
    std::vector<std::string> directories = {directory + "/../" + outside.path().filename().string(),
                                            outside.path().string() + "/.", outside.path().string() + "/"};
    std::error_code error;
    fs::create_directory_symlink(outside.path(), install.path() / "link", error);
    // A system may make no directory links (Wine's, for one); that row
    // then has nothing to show.
    if (!error)
        directories.push_back(install / "link");
    else
        RecordProperty("no_directory_link", error.message());
    for (const std::string& started : directories) {
        SCOPED_TRACE(started);
        writeJournal("state switching\ndirectory " + started + "\nversion 2.0.1.0\nnew " + digestOf("precious") +
                     " precious.txt\n",
                     started);
        EXPECT_EQ(RecoverInterruptedInstallation(started.c_str()), Recovery::SetAside);
        EXPECT_EQ(ReadFile(outside / "precious.txt"), "precious");
        fs::remove(config / rejected(started));
    }
}

TEST_F(JournalRecovery, LeftoverBackupsGoAndAJournalWrittenHalfWayIsRemoved)
{
    WriteFile(install / "player.dll", "new player");
    WriteFile(install / "player.dll.tavro-old", "old player, in use when it was switched");
    writeJournal("state cleanup\ndirectory " + directory + "\nversion 2.0.1.0\nleftover " +
                 identityOf(install / "player.dll.tavro-old") + " " + directory + "/player.dll.tavro-old\n");
    WriteFile(config / stateName(directory, ".journal.new"), "TAVROUpdate inst");
    EXPECT_EQ(RecoverInterruptedInstallation(directory.c_str()), Recovery::Finished);
    EXPECT_FALSE(fs::exists(install / "player.dll.tavro-old"));
    EXPECT_EQ(ReadFile(install / "player.dll"), "new player");
    EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});

    WriteFile(config / stateName(directory, ".journal.new"), "TAVROUpdate inst");
    EXPECT_EQ(RecoverInterruptedInstallation(directory.c_str()), Recovery::NothingToDo);
    EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});
}

TEST_F(JournalRecovery, ACommittedInstallationIsFinishedOrUndoneByWhatTheRecordTakes)
{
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
        writeJournal("state committed\ndirectory " + directory + "\nversion 2.0.1.0\nold " + digestOf("new a") + " " +
                     identityOf(install / "a.dll.tavro-old") + " a.dll\nnew " + digestOf("new b") + " b.dat\n");
        const Recovery recovery = RecoverInterruptedInstallation(directory.c_str());
        if (recordTakesIt) {
            EXPECT_EQ(recovery, Recovery::Finished);
            EXPECT_EQ(namesIn(install.path()), (std::vector<std::string>{"a.dll", "b.dat"}));
            EXPECT_EQ(ReadFile(install / "a.dll"), "new a");
            EXPECT_EQ(installedVersion(), "2.0.1.0");
        } else {
            EXPECT_EQ(recovery, Recovery::Undone);
            EXPECT_EQ(namesIn(install.path()), std::vector<std::string>{"a.dll"});
            EXPECT_EQ(ReadFile(install / "a.dll"), "old a");
        }
        EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});
    }
}

// Each directory's journal is its own: a start elsewhere neither follows it
// nor sets it aside, and the start in its directory still can.
TEST_F(JournalRecovery, AStartInAnotherDirectoryLeavesTheJournalForItsOwn)
{
    testsupport::TempDir elsewhere;
    WriteFile(install / "a.dll.tavro-old", "old a");
    WriteFile(install / "a.dll", "new a");
    const std::string journal = "state switching\ndirectory " + directory + "\nversion 2.0.1.0\nold " +
                                digestOf("new a") + " " + identityOf(install / "a.dll.tavro-old") + " a.dll\n";
    writeJournal(journal);
    EXPECT_EQ(RecoverInterruptedInstallation(elsewhere.path().string().c_str()), Recovery::NothingToDo);
    EXPECT_EQ(besideTheRecord(), (std::vector<std::string>{stateName(directory), "TAVROUpdate.ini"}));
    EXPECT_EQ(ReadFile(config / stateName(directory)), "TAVROUpdate installation\n" + journal + "end\n");
    EXPECT_EQ(namesIn(install.path()), (std::vector<std::string>{"a.dll", "a.dll.tavro-old"}));

    EXPECT_EQ(RecoverInterruptedInstallation(directory.c_str()), Recovery::Undone);
    EXPECT_EQ(namesIn(install.path()), std::vector<std::string>{"a.dll"});
    EXPECT_EQ(ReadFile(install / "a.dll"), "old a");
    EXPECT_EQ(besideTheRecord(), std::vector<std::string>{"TAVROUpdate.ini"});
}

// The undo of a committed installation must first say so in the journal:
// were the files put back under a journal still saying "committed", the next
// start would record the new version over the old files.
TEST_F(JournalRecovery, AnUndoThatCannotRewriteTheJournalPutsNothingBack)
{
    fs::remove_all(config / "TAVROUpdate.ini");
    fs::create_directory(config / "TAVROUpdate.ini");
    fs::create_directory(config / stateName(directory, ".journal.new"));
    WriteFile(install / "a.dll", "new a");
    WriteFile(install / "a.dll.tavro-old", "old a");
    const std::string journal = "state committed\ndirectory " + directory + "\nversion 2.0.1.0\nold " +
                                digestOf("new a") + " " + identityOf(install / "a.dll.tavro-old") + " a.dll\n";
    writeJournal(journal);
    EXPECT_EQ(RecoverInterruptedInstallation(directory.c_str()), Recovery::Unfinished);
    EXPECT_EQ(ReadFile(install / "a.dll"), "new a");
    EXPECT_EQ(ReadFile(install / "a.dll.tavro-old"), "old a");
    EXPECT_EQ(ReadFile(config / stateName(directory)), "TAVROUpdate installation\n" + journal + "end\n");

    // Once the record takes the version, the same journal is finished.
    fs::remove(config / stateName(directory, ".journal.new"));
    fs::remove(config / "TAVROUpdate.ini");
    WriteFile(config / "TAVROUpdate.ini", "[Version]\r\nVer=2.0.0.4\r\n");
    EXPECT_EQ(RecoverInterruptedInstallation(directory.c_str()), Recovery::Finished);
    EXPECT_EQ(namesIn(install.path()), std::vector<std::string>{"a.dll"});
    EXPECT_EQ(installedVersion(), "2.0.1.0");
}

}  // namespace
