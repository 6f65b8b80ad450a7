// What an installation does when a file will not move under it: each row
// puts one obstacle in the way of a whole run, after its downloads. The run
// must end in the copy-failed state with every old file back, byte for
// byte, the record at its old version and nothing of the installation's
// left, and a run once the obstacle is gone must install the update.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "JournalFields.h"
#include "RunFixture.h"
#include "SmallTmpfs.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::WriteFile;

const char kCopyFailedStatus[] = "1006 text 更新失败,无法复制更新文件!";
const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";

// chattr +i, taken back when the row ends: an immutable file can be neither
// renamed nor replaced, even by root.
class Immutable {
public:
    explicit Immutable(std::string path) : path_(std::move(path))
    {
        made_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~Immutable()
    {
        if (made_)
            std::system(("chattr -i '" + path_ + "'").c_str());
    }
    bool made() const { return made_; }

private:
    std::string path_;
    bool made_ = false;
};

struct Obstacle {
    const char* name;
    // Puts the obstacle in place; what it returns takes it away again when
    // destroyed. Null: it cannot be made here (the skip reason in `why`).
    std::function<std::shared_ptr<void>(const std::string& install, const std::string& record, std::string& why)> make;
};

class InstallFault : public testsupport::RunFixture {
protected:
    const std::vector<ReleaseFile> release = {
        {"first.dll", std::string(30000, '1')},
        {"middle.dat", std::string(30000, '2')},
        {"last.exe", std::string(30000, '3')},
    };
    const std::vector<ReleaseFile> old = {{"first.dll", "old first"}, {"middle.dat", "old middle"}};

    std::string recordedVersion() const
    {
        char version[MAX_PATH] = {};
        GetPrivateProfileStringA("Version", "Ver", "", version, sizeof version, record.c_str());
        return version;
    }

    void resetMachine()
    {
        for (const auto& entry : fs::directory_iterator(install))
            fs::remove_all(entry.path());
        for (const ReleaseFile& file : old)
            WriteFile(install + "/" + file.name, file.bytes);
        WriteFile(record, "[Version]\r\nVer=2.0.0.4\r\nAuthor=TAVRO\r\n");
        ServeRelease("2.0.1.0", release);
    }
};

TEST_F(InstallFault, AFileThatWillNotMoveUndoesTheWholeInstallation)
{
    const Obstacle obstacles[] = {
        {"a read-only file where a new one goes",
         [](const std::string& install, const std::string&, std::string&) {
             chmod((install + "/middle.dat").c_str(), 0444);
             return std::make_shared<int>();
         }},
        {"an immutable file where the last new one goes, after the others are switched",
         [](const std::string& install, const std::string&, std::string& why) -> std::shared_ptr<void> {
             WriteFile(install + "/last.exe", "old last");
             auto immutable = std::make_shared<Immutable>(install + "/last.exe");
             why = "chattr +i needs root and a file system that keeps the flag";
             return immutable->made() ? immutable : nullptr;
         }},
        {"a directory where a new file goes",
         [](const std::string& install, const std::string&, std::string&) {
             fs::create_directory(install + "/last.exe");
             return std::make_shared<int>();
         }},
        {"a record that will not take the new version, once every file is switched",
         [](const std::string&, const std::string& record, std::string& why) -> std::shared_ptr<void> {
             auto immutable = std::make_shared<Immutable>(record);
             why = "chattr +i needs root and a file system that keeps the flag";
             return immutable->made() ? immutable : nullptr;
         }},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        resetMachine();
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(install))
            before.push_back(entry.path().filename().string());
        std::string why;
        std::shared_ptr<void> inTheWay = obstacle.make(install, record, why);
        if (!inTheWay) {
            std::printf("skipped \"%s\": %s\n", obstacle.name, why.c_str());
            continue;
        }
        std::vector<std::string> present = InstalledNames();
        const std::map<std::string, std::string> contents = [&] {
            std::map<std::string, std::string> bytes;
            for (const std::string& name : present)
                if (fs::is_regular_file(install + "/" + name))
                    bytes[name] = ReadFile(install + "/" + name);
            return bytes;
        }();

        const testsupport::RunOutcome failed = Run();
        EXPECT_EQ(testsupport::EndStatus(failed), kCopyFailedStatus);
        EXPECT_EQ(InstalledNames(), present);
        for (const auto& [name, bytes] : contents)
            EXPECT_TRUE(ReadFile(install + "/" + name) == bytes) << name << " changed";
        EXPECT_EQ(recordedVersion(), "2.0.0.4");
        EXPECT_FALSE(fs::exists(config + "/" + stateName(install)));

        inTheWay.reset();
        fs::remove(install + "/last.exe");
        chmod((install + "/middle.dat").c_str(), 0644);
        const testsupport::RunOutcome done = Run();
        EXPECT_EQ(testsupport::EndStatus(done), kDoneStatus);
        for (const ReleaseFile& file : release)
            EXPECT_TRUE(ReadFile(install + "/" + file.name) == file.bytes) << file.name;
        EXPECT_EQ(recordedVersion(), "2.0.1.0");
    }
}

// What a cut installation left with no journal of this directory to say
// whose it is (one set aside, or kept elsewhere by another build): the
// names are taken from it, what held them is kept under names of its own,
// and the release installs.
TEST_F(InstallFault, LeftoverNamesWithoutAJournalAreKeptAsideAndTheReleaseInstalls)
{
    resetMachine();
    fs::remove(install + "/middle.dat");
    WriteFile(install + "/middle.dat.tavro-old", "old middle, moved aside by a cut run");
    WriteFile(install + "/first.dll.tavro-new", "half a new first");
    WriteFile(install + "/first.dll.tavro-old", "an older first");
    WriteFile(install + "/first.dll.tavro-old.1", "kept by an earlier run");
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(testsupport::EndStatus(run), kDoneStatus);
    for (const ReleaseFile& file : release)
        EXPECT_TRUE(ReadFile(install + "/" + file.name) == file.bytes) << file.name;
    EXPECT_EQ(recordedVersion(), "2.0.1.0");
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"first.dll", "first.dll.tavro-new.1", "first.dll.tavro-old.1",
                                                          "first.dll.tavro-old.2", "last.exe", "middle.dat",
                                                          "middle.dat.tavro-old.1"}));
    EXPECT_EQ(ReadFile(install + "/first.dll.tavro-new.1"), "half a new first");
    EXPECT_EQ(ReadFile(install + "/first.dll.tavro-old.2"), "an older first");
    EXPECT_EQ(ReadFile(install + "/middle.dat.tavro-old.1"), "old middle, moved aside by a cut run");
    EXPECT_NE(ReadFile(temp + "/TAVROUpdate.log").find("was kept as \"" + install + "\\first.dll.tavro-old.2\""),
              std::string::npos);
}

TEST_F(InstallFault, AFullInstallDiskUndoesTheInstallation)
{
    // The staged files lie on another file system, so their bytes are copied.
    SmallTmpfs disk(install, 48);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure() << " (needs root)";
    resetMachine();
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(testsupport::EndStatus(run), kCopyFailedStatus);
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{"first.dll", "middle.dat"}));
    EXPECT_EQ(ReadFile(install + "/first.dll"), "old first");
    EXPECT_EQ(ReadFile(install + "/middle.dat"), "old middle");
    EXPECT_EQ(recordedVersion(), "2.0.0.4");
    EXPECT_FALSE(fs::exists(config + "/" + stateName(install)));
}

}  // namespace
