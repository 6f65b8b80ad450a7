// Whole update runs against the loopback server: from the click on Start to
// the installed files, the record and the setup program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Gbk.h"
#include "RunFixture.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::RunOutcome;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

// Only the tail that all failures share. The statuses before it depend on how far the run came, so
// the tests compare it through lastChanges.
const Lines kFailed = {"1006 text 更新失败,请检测网络是否正常!", "1003 shown", "1002 hidden", "1003 disabled",
                       "1004 enabled", "1003 text 更新失败", "1004 text 关闭"};
// Differs from kFailed in the status alone, which tells a failed installation from a failed check
// or transfer.
const Lines kCopyFailed = {"1006 text 更新失败,无法复制更新文件!", "1003 shown", "1002 hidden", "1003 disabled",
                           "1004 enabled", "1003 text 更新失败", "1004 text 关闭"};
// Unlike the failures, a finished run does not hide 1002, so the progress bar stays in view.
const Lines kDone = {"1006 text 程序已经更新完成!(100%)", "1006 shown", "1003 shown", "1003 disabled",
                     "1004 enabled", "1003 text 升级完成", "1004 text 关闭"};

// The last `count` changes of a run: where it ended.
Lines lastChanges(const RunOutcome& run, size_t count)
{
    // The sizes are unsigned, so the subtraction is made only when it cannot wrap. A run with
    // fewer changes is returned whole and then fails the comparison with a longer list.
    const size_t from = run.workerChanges.size() > count ? run.workerChanges.size() - count : 0;
    return Lines(run.workerChanges.begin() + from, run.workerChanges.end());
}

// Sorted because a directory iterator gives its entries in no fixed order. Subdirectories are
// named but not entered.
Lines namesIn(const std::string& directory)
{
    Lines names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string recordedVersion(const std::string& record)
{
    char out[MAX_PATH] = {};
    GetPrivateProfileStringA("Version", "Ver", "<none>", out, sizeof out, record.c_str());
    return out;
}

class WholeRun : public testsupport::RunFixture {
protected:
    // The explicit length of 11 keeps the NUL and the bytes after it, so a transfer or copy that
    // treats content as text is noticed.
    const std::vector<ReleaseFile> twoFiles = {
        {"a.dll", std::string("dll\0bytes\r\n", 11)},
        {"b.exe", std::string(40000, 'b')},
    };
};

TEST_F(WholeRun, InstallsRecordsCleansUpAndOpensTheSetupProgram)
{
    // An older b.exe is in place, so the run has to replace a file as well as add new ones.
    WriteFile(install + "/b.exe", "old b");
    std::vector<ReleaseFile> files = twoFiles;
    files.push_back({"TAVROSetUp.exe", testsupport::SetupProgram()});
    ServeRelease("2.0.1.5", files);

    const RunOutcome run = Run();

    EXPECT_TRUE(run.workerEnded);
    EXPECT_EQ(run.exitCode, 0u);
    // The list download moves the bar from 0 to 10 and then to 99. After the reset to 0 there is
    // one pair of 70 and 99 for each of the three files.
    const Lines expected = {
        "1006 text 正在检测新版本...", "1006 text 正在下载更新列表...", "1002 shown", "1002 range 0-99", "1002 step 1",
        "1002 pos 0", "1002 pos 1", "1002 pos 2", "1002 pos 3", "1002 pos 4", "1002 pos 5", "1002 pos 6",
        "1002 pos 7", "1002 pos 8", "1002 pos 9", "1002 pos 10", "1006 text 列表更新完成!", "1002 pos 99",
        "1006 text 正在更新文件请等待...", "1002 pos 0",
        "1002 pos 70", "1002 pos 99", "1002 pos 70", "1002 pos 99", "1002 pos 70", "1002 pos 99",
        "1006 text 程序已经更新完成!(100%)", "1006 shown", "1003 shown", "1003 disabled", "1004 enabled",
        "1003 text 升级完成", "1004 text 关闭",
    };
    EXPECT_EQ(run.workerChanges, expected);
    EXPECT_TRUE(run.progress.visible);
    EXPECT_TRUE(run.systemMenuCloseGrayed);

    for (const ReleaseFile& file : files)
        EXPECT_EQ(ReadFile(install + "/" + file.name), file.bytes) << file.name;
    EXPECT_EQ(recordedVersion(record), "2.0.1.5");
    char author[16] = {};
    GetPrivateProfileStringA("Version", "Author", "", author, sizeof author, record.c_str());
    EXPECT_STREQ(author, "TAVRO");
    EXPECT_EQ(namesIn(temp), Lines{"TAVROUpdate.log"});  // the working directory is gone
    EXPECT_EQ(WaitForSetupMarker(), install + "\n");  // started in the install directory
    EXPECT_EQ(fs::current_path(), fs::path(install));
}

TEST_F(WholeRun, FailedTransfersInstallNothing)
{
    struct Case {
        const char* name;
        const char* brokenPath;  // answered with 404
    };
    // The last row matters most: a.dll has been fetched by the time b.exe fails, and the installed
    // a.dll must still be the old one. Nothing may be copied until the whole release has arrived.
    const Case cases[] = {{"the update list", "/list.ini"}, {"the first file", "/files/a.dll"},
                          {"the last file", "/files/b.exe"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Written again for each row, because the rows share one install directory and one record.
        WriteFile(record, "[Version]\r\nVer=2.0.0.3\r\nAuthor=TAVRO\r\n");
        WriteFile(install + "/a.dll", "old a");
        ServeRelease("2.0.1.0", twoFiles);
        // Routed after ServeRelease, so that the 404 takes the place of the good answer for this
        // path.
        server.Route(row.brokenPath, httpfixture::Reply::Body("not here", 404));
        const RunOutcome run = Run();
        EXPECT_EQ(lastChanges(run, kFailed.size()), kFailed);
        EXPECT_EQ(InstalledNames(), Lines{"a.dll"});
        EXPECT_EQ(ReadFile(install + "/a.dll"), "old a");
        EXPECT_EQ(recordedVersion(record), "2.0.0.3");
    }
}

TEST_F(WholeRun, AListWithoutAFileCountIsNoList)
{
    ServeRelease("2.0.1.0", twoFiles);
    // A page sent in place of the list, as a busy server might do. It has no MaxF, and that must
    // count as a failure, not as a count of zero that would record the new version.
    server.Route("/list.ini", httpfixture::Reply::Body("<html><body>Server busy</body></html>"));
    const RunOutcome run = Run();
    EXPECT_EQ(lastChanges(run, kFailed.size()), kFailed);
    EXPECT_EQ(recordedVersion(record), "2.0.0.0");
    EXPECT_EQ(RequestedPaths(), (Lines{"/index.asp", "/list.ini"}));
}

TEST_F(WholeRun, AFileCountOfZeroOrLessIsAnUpdateWithoutFiles)
{
    // The list still has an f1, whose path is not routed. Asking for it would bring a 404 and fail
    // the run, so kDone shows that the entry was left alone.
    for (const char* count : {"0", "-3"}) {
        SCOPED_TRACE(count);
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        ServeRelease("2.0.2.0", {});
        server.Route("/list.ini", httpfixture::Reply::Body(std::string("[Version]\r\nMaxF=") + count +
                                                           "\r\nf1=" + server.Url("/files/x") + "\r\nVer=2.0.2.0\r\n"));
        const RunOutcome run = Run();
        EXPECT_EQ(lastChanges(run, kDone.size()), kDone);
        EXPECT_EQ(recordedVersion(record), "2.0.2.0");
        EXPECT_TRUE(InstalledNames().empty());
    }
}

TEST_F(WholeRun, NamesThatCannotBeStagedSafelyFailTheRunBeforeAnyCopy)
{
    const char* names[] = {"", ".", "..", "a\\..\\..\\evil.dll", "page?id=3", "c:evil", "a*b", "a|b", "a<b",
                           "a>b", "a\"b", "tab\tname",
                           // Windows devices, and names Windows shortens
                           "CON", "nul.txt", "COM1.dll", "lpt9", "AUX", "PRN", "CONIN$", "conout$.log",
                           "CON .txt", "name."};
    for (const char* name : names) {
        SCOPED_TRACE(testing::Message() << "name \"" << name << '"');
        ServeRelease("2.0.1.0", twoFiles);
        // The bad name stands between two good ones, so the test also fails if the run merely
        // skips it and installs its neighbours.
        server.Route("/list.ini",
                     httpfixture::Reply::Body(ListFor({twoFiles[0], {name, ""}, twoFiles[1]}, std::nullopt)));
        const RunOutcome run = Run();
        EXPECT_EQ(lastChanges(run, kFailed.size()), kFailed);
        EXPECT_TRUE(InstalledNames().empty());
        EXPECT_EQ(recordedVersion(record), "2.0.0.0");
    }
}

// An earlier run that ended before its installation leaves its working
// directory, which the next run takes over and empties.
TEST_F(WholeRun, LeftoversOfAnEarlierRunAreNeverInstalled)
{
    const std::string earlier = temp + "/TAVROUpdate-earlie";
    fs::create_directories(earlier + "/upTemp/sub");
    fs::permissions(earlier, fs::perms::owner_all);
    // One file lies directly in the staging directory and one a level deeper, so emptying only the
    // top level would not be enough.
    WriteFile(earlier + "/upTemp/old.dll", "left over");
    WriteFile(earlier + "/upTemp/sub/nested.dll", "nested");
    ServeRelease("2.0.1.0", twoFiles);
    const RunOutcome run = Run();
    EXPECT_EQ(lastChanges(run, kDone.size()), kDone);
    EXPECT_EQ(InstalledNames(), (Lines{"a.dll", "b.exe"}));
    EXPECT_EQ(namesIn(temp), Lines{"TAVROUpdate.log"});
    // The staging directory existed before the run and was never entered.
    EXPECT_EQ(fs::current_path(), fs::path(install));
}

TEST_F(WholeRun, AListWithoutAVersionRecordsTheOfferedOne)
{
    ServeRelease("2.0.1.7", twoFiles);
    server.Route("/list.ini", httpfixture::Reply::Body(ListFor(twoFiles, std::nullopt)));
    Run();
    EXPECT_EQ(recordedVersion(record), "2.0.1.7");
}

TEST_F(WholeRun, ListEdgeCases)
{
    std::vector<ReleaseFile> ten;
    // Ten entries are the fewest that need a key with two digits.
    for (int i = 1; i <= 10; ++i)
        ten.push_back({"file" + std::to_string(i) + ".dat", "content " + std::to_string(i)});
    ServeRelease("2.0.1.0", ten);
    const RunOutcome run = Run();
    EXPECT_EQ(lastChanges(run, kDone.size()), kDone);
    EXPECT_EQ(ReadFile(install + "/file10.dat"), "content 10");  // entry f10, not f01 or f010
    // The version reply, the list and ten files.
    EXPECT_EQ(RequestedPaths().size(), 12u);
}

TEST_F(WholeRun, OnlyEntriesUpToTheCountAreRequestedAndALaterNameWins)
{
    // Called for the version reply; the list it serves is replaced below.
    ServeRelease("2.0.1.0", {});
    server.Route("/v1/a.dll", httpfixture::Reply::Body("first"));
    server.Route("/v2/a.dll", httpfixture::Reply::Body("second"));
    server.Route("/files/c.dll", httpfixture::Reply::Body("third"));
    // f1 and f2 end in the same file name, so both are fetched and the second takes the place of
    // the first. f3 lies beyond MaxF=2; its path is routed, so a request for it would succeed and
    // show up in the lists compared below.
    const std::string list = "[Version]\r\nMaxF=2\r\nf1=" + server.Url("/v1/a.dll") + "\r\nf2=" +
                             server.Url("/v2/a.dll") + "\r\nf3=" + server.Url("/files/c.dll") + "\r\nVer=2.0.1.0\r\n";
    server.Route("/list.ini", httpfixture::Reply::Body(list));
    Run();
    EXPECT_EQ(RequestedPaths(), (Lines{"/index.asp", "/list.ini", "/v1/a.dll", "/v2/a.dll"}));
    EXPECT_EQ(InstalledNames(), Lines{"a.dll"});
    EXPECT_EQ(ReadFile(install + "/a.dll"), "second");
}

TEST_F(WholeRun, AVersionTheRecordWouldNotGiveBackFailsTheRunBeforeAnyFile)
{
    struct Case {
        const char* name;
        std::string installed;  // the record's version before the run
        std::string offered;
        std::string listVersion;  // empty: the list has no "Ver"
    };
    const Case cases[] = {
        {"a list version of 300 bytes", "2.0.0.0", "2.0.1.0", "2.0.1." + std::string(294, '9')},
        {"an offered version of 300 bytes", "2.0.0.0", "2.0.1." + std::string(294, '9'), ""},
        {"an offered version with a line break", "2.0.0.0", "2.0.1\r\n0", ""},
        {"an offered version ending in a blank", "2.0.0.0", "2.0.1.0 ", ""},
        {"an offered version in quotes", "", "'2.0.1.0'", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        WriteFile(record, "[Version]\r\nVer=" + row.installed + "\r\nAuthor=TAVRO\r\n");
        ServeRelease("2.0.1.0", twoFiles);
        // Replaces the reply made by ServeRelease, so that the offered version reaches the run
        // byte for byte.
        ReplyVersion("TAVRO#" + row.offered + "#" + server.Url("/list.ini") + "#");
        const std::optional<std::string> listVersion =
            row.listVersion.empty() ? std::nullopt : std::optional<std::string>(row.listVersion);
        server.Route("/list.ini", httpfixture::Reply::Body(ListFor(twoFiles, listVersion)));
        // The server's log grows over all rows, so each row looks only at the requests made after
        // this count.
        const size_t before = RequestedPaths().size();
        const RunOutcome run = Run();
        EXPECT_EQ(lastChanges(run, kFailed.size()), kFailed);
        const Lines requested = RequestedPaths();
        EXPECT_EQ(Lines(requested.begin() + static_cast<long>(before), requested.end()),
                  (Lines{"/index.asp", "/list.ini"}));
        EXPECT_TRUE(InstalledNames().empty());
        EXPECT_EQ(recordedVersion(record), row.installed);
    }
}

TEST_F(WholeRun, AnEntryLongerThanItsBufferFailsTheRunAndAMissingOneIsPassedOver)
{
    ServeRelease("2.0.1.0", twoFiles);
    // The name is 304 bytes long and its path is routed, so the failure comes from the length and
    // not from a 404.
    const std::string longName = std::string(300, 'x') + ".dll";
    server.Route("/files/" + longName, httpfixture::Reply::Body("never named whole"));
    server.Route("/list.ini",
                 httpfixture::Reply::Body("[Version]\r\nMaxF=2\r\nf1=" + server.Url("/files/a.dll") + "\r\nf2=" +
                                          server.Url("/files/" + longName) + "\r\nVer=2.0.1.0\r\n"));
    RunOutcome run = Run();
    EXPECT_EQ(lastChanges(run, kFailed.size()), kFailed);
    EXPECT_TRUE(InstalledNames().empty());
    // Refused with the plan, before any file of the release is fetched.
    EXPECT_EQ(RequestedPaths(), (Lines{"/index.asp", "/list.ini"}));

    // f2 missing within MaxF 3: f1 and f3 are installed, "1#1" never asked for.
    server.Route("/list.ini", httpfixture::Reply::Body("[Version]\r\nMaxF=3\r\nf1=" + server.Url("/files/a.dll") +
                                                       "\r\nf3=" + server.Url("/files/b.exe") + "\r\nVer=2.0.1.0\r\n"));
    run = Run();
    EXPECT_EQ(lastChanges(run, kDone.size()), kDone);
    EXPECT_EQ(InstalledNames(), (Lines{"a.dll", "b.exe"}));
    const Lines requested = RequestedPaths();
    // The log holds the requests of both runs; the last four are those of the second.
    EXPECT_EQ(Lines(requested.end() - 4, requested.end()),
              (Lines{"/index.asp", "/list.ini", "/files/a.dll", "/files/b.exe"}));
    EXPECT_EQ(recordedVersion(record), "2.0.1.0");
}

TEST_F(WholeRun, AFailedCopyInstallsNothingAndKeepsTheRecord)
{
    // A directory where a staged file must go stops the copy.
    fs::create_directory(install + "/b.exe");
    // The old a.dll must survive although only b.exe is blocked: a copy that fails for one file
    // may not leave the others replaced.
    WriteFile(install + "/a.dll", "old a");
    ServeRelease("2.0.1.0", twoFiles);
    const RunOutcome run = Run();
    EXPECT_EQ(lastChanges(run, kCopyFailed.size()), kCopyFailed);
    EXPECT_EQ(ReadFile(install + "/a.dll"), "old a");
    EXPECT_EQ(recordedVersion(record), "2.0.0.0");
    // No marker is expected, so the wait is kept short.
    EXPECT_EQ(WaitForSetupMarker(std::chrono::milliseconds(500)), "");
}

TEST_F(WholeRun, PathsThatDoNotFitTheShellsListsFailTheCopy)
{
    // A temporary directory of 250 bytes leaves no room for "upTemp\*.*".
    std::string deep = temp;
    // Adds directories of at most 40 letters until the path has exactly 249 bytes, or 250 with a
    // closing separator. From 230 bytes, for example, it adds a slash and 249 - 230 - 1 = 18
    // letters.
    while (deep.size() < 249)
        deep += "/" + std::string(std::min<size_t>(40, 249 - deep.size() - 1), 'd');
    fs::create_directories(deep);
    setenv("TMPDIR", deep.c_str(), 1);
    ServeRelease("2.0.1.0", twoFiles);
    const RunOutcome run = Run();
    // The status is that of the copy, so the version check and the downloads still worked in this
    // directory.
    EXPECT_EQ(lastChanges(run, kCopyFailed.size()), kCopyFailed);
    EXPECT_TRUE(InstalledNames().empty());
    EXPECT_EQ(recordedVersion(record), "2.0.0.0");
}

TEST_F(WholeRun, ATemporaryDirectoryThatCannotBeQueriedDeletesNothing)
{
    // Too long for its buffer, the query writes nothing, and every path of
    // the run would lie in the install directory.
    fs::create_directories(install + "/upTemp");
    // Lies where a run with an empty temporary path would look for its own staging directory, so
    // emptying that directory would delete this file.
    WriteFile(install + "/upTemp/keep.txt", "the user's");
    // Two directories, because common file systems refuse a single name of more than 255 bytes.
    // Together they take the path beyond MAX_PATH.
    const std::string tooLong = temp + "/" + std::string(200, 'x') + "/" + std::string(100, 'y');
    fs::create_directories(tooLong);
    setenv("TMPDIR", tooLong.c_str(), 1);
    ServeRelease("2.0.1.0", twoFiles);
    const RunOutcome run = Run();
    EXPECT_EQ(lastChanges(run, kFailed.size()), kFailed);
    EXPECT_EQ(ReadFile(install + "/upTemp/keep.txt"), "the user's");
}

}  // namespace
