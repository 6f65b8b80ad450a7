// Whole runs of a release that shares files with what is installed: what is
// already in place is not fetched, and a release that says it is the whole
// product removes what this updater installed and it no longer names, and
// nothing else.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "PublicKey.h"
#include "RunFixture.h"
#include "update_list/SigningKey.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";
const char kCopyFailedStatus[] = "1006 text 更新失败,无法复制更新文件!";

ino_t inodeOf(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class ChangedFiles : public testsupport::RunFixture {
protected:
    std::string recordedVersion() const
    {
        char version[32] = {};
        GetPrivateProfileStringA("Version", "Ver", "", version, sizeof version, record.c_str());
        return version;
    }
    // The names the manifest holds, in its order.
    Lines manifestNames() const
    {
        Lines names;
        const std::string text = ReadFile(config + "/TAVROUpdate.manifest");
        size_t begin = text.find('\n', text.find('\n') + 1) + 1;  // after the heading and the directory
        for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::string line = text.substr(begin, end - begin);
            if (line != "end")
                names.push_back(line.substr(line.rfind(' ') + 1));
        }
        return names;
    }
    // Serves `files` as `version`, the list saying "Complete=1" when
    // `complete`, and signed with the test publisher's key for a client
    // built with it.
    void serve(const std::string& version, const std::vector<ReleaseFile>& files, bool complete)
    {
        ServeRelease(version, files);
        std::string list = ListFor(files, version);
        if (complete)
            list.replace(list.find("Ver="), 0, "Complete=1\r\n");
        if (withKey)
            list = update_list::SignedListText(list, update_list::SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM));
        server.Route("/list.ini", httpfixture::Reply::Body(list));
    }
    // The paths asked for since the first `before` requests.
    Lines requestedSince(size_t before) const
    {
        const Lines all = RequestedPaths();
        return Lines(all.begin() + static_cast<long>(std::min(before, all.size())), all.end());
    }

    const bool withKey = kUpdatePublicKey[0] != '\0';
    const ReleaseFile a{"a.dll", std::string(3000, 'a')};
    const ReleaseFile b{"b.exe", std::string(5000, 'b')};
};

TEST_F(ChangedFiles, AFileAlreadyInPlaceIsNotFetchedAndStaysAsItIs)
{
    // Its lists are unsigned, and some name files without size or hash.
    if (withKey)
        GTEST_SKIP() << "for a client built without a key";
    const std::string sameSizeOtherBytes = std::string(2999, 'a') + 'x';
    struct Row {
        const char* what;
        std::string aInstalled;  // empty: none
        std::string bInstalled;
        bool withSizesAndHashes;
        Lines fetched;
    } rows[] = {
        {"every file in place", a.bytes, b.bytes, true, {}},
        {"one file changed", a.bytes, "old b", true, {"/files/b.exe"}},
        {"one file changed behind the updater's back, at the same size", sameSizeOtherBytes, b.bytes, true,
         {"/files/a.dll"}},
        {"a file missing", "", b.bytes, true, {"/files/a.dll"}},
        {"a list without sizes and hashes", a.bytes, b.bytes, false, {"/files/a.dll", "/files/b.exe"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        const size_t before = RequestedPaths().size();
        fs::remove(install + "/a.dll");
        if (!row.aInstalled.empty())
            WriteFile(install + "/a.dll", row.aInstalled);
        WriteFile(install + "/b.exe", row.bInstalled);
        if (row.aInstalled == sameSizeOtherBytes)  // the time stamps of the release's own bytes
            fs::last_write_time(install + "/a.dll", fs::last_write_time(install + "/b.exe"));
        const ino_t bBefore = inodeOf(install + "/b.exe");
        ServeRelease("2.0.1.0", {a, b});
        if (!row.withSizesAndHashes)
            server.Route("/list.ini", httpfixture::Reply::Body("[Version]\r\nMaxF=2\r\nf1=" + server.Url("/files/a.dll") +
                                                               "\r\nf2=" + server.Url("/files/b.exe") +
                                                               "\r\nVer=2.0.1.0\r\n"));
        const testsupport::RunOutcome run = Run();
        EXPECT_EQ(testsupport::EndStatus(run), kDoneStatus);
        Lines fetched = requestedSince(before);
        fetched.erase(fetched.begin(), fetched.begin() + std::min<size_t>(2, fetched.size()));  // the reply and the list
        EXPECT_EQ(fetched, row.fetched);
        EXPECT_EQ(ReadFile(install + "/a.dll"), a.bytes);
        EXPECT_EQ(ReadFile(install + "/b.exe"), b.bytes);
        if (row.fetched.empty() || row.fetched == Lines{"/files/a.dll"}) {
            EXPECT_EQ(inodeOf(install + "/b.exe"), bBefore) << "b.exe, in place, was replaced";
        }
        EXPECT_EQ(recordedVersion(), "2.0.1.0");
    }
}

// A signed list alone may say the release is the whole product, and even
// it removes neither the setup program nor the updater that runs: a client
// without a key follows no "Complete=1", and its log says so.
TEST_F(ChangedFiles, ACompleteReleaseRemovesOnlyWhatThisUpdaterInstalledUnchanged)
{
    const ReleaseFile dropped{"dropped.dat", "installed by 2.0.1.0"};
    const ReleaseFile edited{"edited.ini", "installed by 2.0.1.0"};
    const ReleaseFile setup{"TAVROSetUp.exe", "the setup program of 2.0.1.0"};
    // The updater the run is: this test program.
    const ReleaseFile updater{fs::read_symlink("/proc/self/exe").filename().string(), "the updater of 2.0.1.0"};
    serve("2.0.1.0", {a, dropped, edited, setup, updater}, false);
    EXPECT_EQ(testsupport::EndStatus(Run()), kDoneStatus);
    EXPECT_EQ(manifestNames(), (Lines{"a.dll", "dropped.dat", "edited.ini", setup.name, updater.name}));
    WriteFile(install + "/edited.ini", "the user's settings");
    WriteFile(install + "/plugin.dll", "the user's plug-in");

    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "Complete=1" : "no Complete key");
        const size_t before = RequestedPaths().size();
        fs::remove(install + "/b.exe");
        WriteFile(record, "[Version]\r\nVer=2.0.1.0\r\n");
        serve("2.0.2.0", {a, b}, complete);
        EXPECT_EQ(testsupport::EndStatus(Run()), kDoneStatus);
        EXPECT_EQ(requestedSince(before), (Lines{"/index.asp", "/list.ini", "/files/b.exe"}));
        const bool removes = complete && withKey;
        Lines kept = removes ? Lines{"a.dll", "b.exe", "edited.ini", "plugin.dll", setup.name, updater.name}
                             : Lines{"a.dll", "b.exe", "dropped.dat", "edited.ini", "plugin.dll", setup.name,
                                     updater.name};
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(InstalledNames(), kept);
        EXPECT_EQ(ReadFile(install + "/edited.ini"), "the user's settings");
        EXPECT_EQ(manifestNames(), removes ? (Lines{"a.dll", "edited.ini", setup.name, updater.name, "b.exe"})
                                           : (Lines{"a.dll", "dropped.dat", "edited.ini", setup.name, updater.name,
                                                    "b.exe"}));
        const bool ignored = ReadFile(temp + "/TAVROUpdate.log").find("does not follow: no file is removed") !=
                             std::string::npos;
        EXPECT_EQ(ignored, complete && !withKey);
    }
}

TEST_F(ChangedFiles, ARemovalThatCannotBeMadeInstallsNothing)
{
    if (!withKey)
        GTEST_SKIP() << "a client built without a key removes nothing";
    const ReleaseFile dropped{"dropped.dat", "installed by 2.0.1.0"};
    serve("2.0.1.0", {a, dropped}, false);
    EXPECT_EQ(testsupport::EndStatus(Run()), kDoneStatus);
    fs::permissions(install + "/dropped.dat", fs::perms::owner_read);
    const std::string manifest = ReadFile(config + "/TAVROUpdate.manifest");

    WriteFile(record, "[Version]\r\nVer=2.0.1.0\r\n");
    serve("2.0.2.0", {a, b}, true);
    EXPECT_EQ(testsupport::EndStatus(Run()), kCopyFailedStatus);
    EXPECT_EQ(InstalledNames(), (Lines{"a.dll", "dropped.dat"}));
    EXPECT_EQ(recordedVersion(), "2.0.1.0");
    EXPECT_EQ(ReadFile(config + "/TAVROUpdate.manifest"), manifest);
}

}  // namespace
