// What a run leaves behind when something breaks under it: each row breaks
// one thing and states what the install directory, the version record and
// the dialog must show afterwards. Nothing may be lost or half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "PlatformTesting.h"
#include "ReadOnlyDirectory.h"
#include "TransferLimits.h"
#include "TransferTesting.h"
#include "RunFixture.h"
#include "SmallTmpfs.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using httpfixture::Reply;
using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::WriteFile;

// Both lines are compared whole, so a test also tells which step gave up: this one ends a run
// whose transfers failed, the next one a run that had its downloads but could not install them.
const char kFailedStatus[] = "1006 text 更新失败,请检测网络是否正常!";
const char kCopyFailedStatus[] = "1006 text 更新失败,无法复制更新文件!";

// Each test starts from resetMachine(), breaks one thing, calls Run() and then checks the end
// state with the two expect methods. A release is on offer throughout, so a run that overlooked
// the fault would install it and fail these checks.
class FaultTable : public testsupport::RunFixture {
protected:
    // Each file is filled with a byte of its own, so mixed-up contents show as well as short ones.
    // Only first.dll has an installed counterpart; the other two would be new names in the install
    // directory.
    const std::vector<ReleaseFile> release = {
        {"first.dll", std::string(30000, '1')},
        {"middle.dat", std::string(30000, '2')},
        {"last.exe", std::string(30000, '3')},
    };

    // The end state's status line, the one change that tells the states apart.
    void expectNothingInstalled()
    {
        // The install directory held first.dll alone, so a middle.dat or last.exe that slipped
        // through shows up as an extra name.
        EXPECT_EQ(InstalledNames(), std::vector<std::string>{"first.dll"});
        EXPECT_TRUE(ReadFile(install + "/first.dll") == "installed before") << "first.dll was replaced";
        // The default is empty, so a record that was lost or lost its key fails the comparison
        // just as a changed version does.
        char version[MAX_PATH] = {};
        GetPrivateProfileStringA("Version", "Ver", "", version, sizeof version, record.c_str());
        EXPECT_STREQ(version, "2.0.0.4");
    }

    // No download may leave a partial file, where a later run could pick it up.
    void expectNoPartialFiles()
    {
        // With an error code in place of exceptions, a temporary directory that is gone gives the
        // end iterator at once: nothing left there is a pass.
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(temp, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            const std::string name = it->path().filename().string();
            EXPECT_EQ(name.find(".part"), std::string::npos) << it->path();
            // Files finished before the fault may stay in upTemp, but only whole. A first.dll of
            // 30000 bytes passes; a middle.dat with 9000 of its 30000 bytes does not.
            if (it->path().parent_path().filename() == "upTemp" && it->is_regular_file()) {
                bool whole = false;
                for (const ReleaseFile& file : release)
                    whole = whole || (file.name == name && ReadFile(it->path().string()) == file.bytes);
                EXPECT_TRUE(whole) << "half-written " << it->path();
            }
        }
    }

    // The machine as every row finds it: an older version installed.
    void resetMachine()
    {
        // The rows of a table share one machine, so whatever an earlier row left in the install
        // directory must go before the next one is judged.
        for (const auto& entry : fs::directory_iterator(install))
            fs::remove_all(entry.path());
        WriteFile(record, "[Version]\r\nVer=2.0.0.4\r\nAuthor=TAVRO\r\n");
        WriteFile(install + "/first.dll", "installed before");
        ServeRelease("2.0.1.0", release);
    }

    void SetUp() override { resetMachine(); }
};

// `apply` changes a server that already offers the good release, so it must run after
// resetMachine(), whose ServeRelease() sets up the routes that a row then replaces.
struct Fault {
    const char* name;
    std::function<void(httpfixture::Server&)> apply;
};

TEST_F(FaultTable, TransferFaultsEndInTheFailedStateWithNothingInstalled)
{
    // The cuts fall at the start, the middle and the end of the downloads. The last file stops at
    // 29999 of 30000 bytes, so even one missing byte must count; the chunked reply announces no
    // length, so only its missing end gives it away.
    const Fault faults[] = {
        {"the version reply is cut short",
         [](httpfixture::Server& server) { server.Route("/index.asp", Reply::CutShort("TAVRO#2.0.1.0#", 200)); }},
        {"the list is cut short",
         [](httpfixture::Server& server) { server.Route("/list.ini", Reply::CutShort("[Version]\r\nMaxF=3\r\n", 4000)); }},
        {"the first file is cut short",
         [](httpfixture::Server& server) { server.Route("/files/first.dll", Reply::CutShort(std::string(1000, '1'), 30000)); }},
        {"a middle file is cut short",
         [](httpfixture::Server& server) { server.Route("/files/middle.dat", Reply::ChunkedCutShort({std::string(9000, '2')})); }},
        {"the last file is cut short",
         [](httpfixture::Server& server) { server.Route("/files/last.exe", Reply::CutShort(std::string(29999, '3'), 30000)); }},
        {"a file is not found",
         [](httpfixture::Server& server) { server.Route("/files/middle.dat", Reply::Body("Not Found", 404)); }},
        {"a file stalls",
         [](httpfixture::Server& server) {
             // Both timeouts are far below the 5 seconds of silence, so the run gives up on its
             // own rather than waiting for the server to go on.
             platform_testing::SetTransferTimeouts(2000, 300);
             server.Route("/files/last.exe", Reply::Stall(std::string(100, '3'), std::chrono::seconds(5)));
         }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        resetMachine();
        fault.apply(server);
        const testsupport::RunOutcome run = Run();
        EXPECT_EQ(testsupport::EndStatus(run), kFailedStatus);
        EXPECT_FALSE(run.start.enabled);
        EXPECT_TRUE(run.close.enabled);
        expectNothingInstalled();
        expectNoPartialFiles();
    }
}

TEST_F(FaultTable, AnUnwritableInstallDirectoryFailsTheCopyAndKeepsTheRecord)
{
    // The lock is taken after SetUp() has filled the directory and holds to the end of the test,
    // so the run and the checks both see it read-only.
    testsupport::ReadOnlyDirectory locked(install);
    if (!locked.made())
        GTEST_SKIP() << locked.failure();
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(testsupport::EndStatus(run), kCopyFailedStatus);
    expectNothingInstalled();
    // No setup marker may turn up within 300 ms of a failed copy.
    EXPECT_EQ(WaitForSetupMarker(std::chrono::milliseconds(300)), "");
}

TEST_F(FaultTable, AnUnwritableRecordInstallsNothing)
{
    // Here the install directory itself can be written, and still first.dll must be the old one
    // afterwards: files are not left new beside a record that stays old.
    testsupport::ReadOnlyDirectory locked(config);
    if (!locked.made())
        GTEST_SKIP() << locked.failure();
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(testsupport::EndStatus(run), kCopyFailedStatus);
    expectNothingInstalled();
}

TEST_F(FaultTable, AFullTemporaryDirectoryFailsTheDownloads)
{
    // The disk has to be too small for the release's 3 times 30000 bytes, or the downloads would
    // succeed.
    SmallTmpfs disk(temp, 48);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure() << " (needs root)";
    const testsupport::RunOutcome run = Run();
    EXPECT_EQ(testsupport::EndStatus(run), kFailedStatus);
    expectNothingInstalled();
    expectNoPartialFiles();
    // A mounted tmpfs is everyone's (mode 1777), so the log lies beside the
    // record, where there is room to say why.
    const std::string log = ReadFile(config + "/TAVROUpdate.log");
    // The status line is the same as for a network failure, so the log is where the full disk must
    // be named.
    EXPECT_NE(log.find("failed: could not be stored (no space left on the disk (error 112))"), std::string::npos)
        << log;
    EXPECT_NE(log.find("\r\nend: failed: "), std::string::npos) << log;
}

// ---- Inputs past the limits of a transfer ---------------------------------

// `text` cut into pieces of `size` bytes.
std::vector<std::string> Pieces(const std::string& text, size_t size)
{
    // The last piece may be shorter, and an empty text gives no pieces. `size` must be above 0, or
    // the loop would not advance.
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size(); at += size)
        pieces.push_back(text.substr(at, size));
    return pieces;
}

TEST_F(FaultTable, InputsPastTheTransferLimitsEndInTheFailedStateWithNothingInstalled)
{
    using namespace std::chrono_literals;
    // A valid list, then zeros up to one byte past the limit: sparse, so
    // it costs neither memory nor disk.
    const std::string hugeList = root / "huge-list.ini";
    // The list starts out valid so that its length is the only thing wrong with it.
    WriteFile(hugeList, ListFor(release, "Ver=2.0.1.0\r\n"));
    fs::resize_file(hugeList, kMaxListBytes + 1);
    // The slow rows scale the minimum speed down to 1000 bytes in 300 ms.
    const auto slow = [] { transfer_testing::SetMinimumSpeed(300, 1000); };
    const Fault faults[] = {
        {"the version reply is longer than its limit",
         [](httpfixture::Server& server) {
             // The padding alone is as long as the limit, so the version text in front of it takes
             // the reply past it.
             server.Route("/index.asp", Reply::Body("TAVRO#2.0.1.0#" + server.Url("/list.ini") + "#" +
                                                    std::string(kMaxTextBytes, ' ')));
         }},
        {"the list is longer than its limit",
         [&](httpfixture::Server& server) { server.Route("/list.ini", Reply::File(hugeList)); }},
        {"the list arrives slower than the minimum speed",
         [&](httpfixture::Server& server) {
             // 20 bytes every 100 ms is about 60 in a window of 300 ms, far below 1000. Bytes keep
             // coming, so this is no stall: the minimum speed has to end it.
             slow();
             server.Route("/list.ini", Reply::Chunked(Pieces(ListFor(release, ""), 20), 100ms));
         }},
        {"a file arrives slower than the minimum speed",
         [&](httpfixture::Server& server) {
             // About 150 bytes a window against the 1000 asked for; all 60 pieces would take some
             // 6 seconds.
             slow();
             server.Route("/files/middle.dat", Reply::Chunked(Pieces(std::string(3000, '2'), 50), 100ms));
         }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        resetMachine();
        fault.apply(server);
        const testsupport::RunOutcome run = Run();
        // The speed limit outlives the run, so it is put back after every row, before the checks;
        // otherwise later rows and tests would run under the scaled one.
        transfer_testing::SetMinimumSpeed(kSlowTransferWindowMs, kMinBytesPerSlowWindow);
        EXPECT_EQ(testsupport::EndStatus(run), kFailedStatus);
        expectNothingInstalled();
        expectNoPartialFiles();
    }
}

}  // namespace
