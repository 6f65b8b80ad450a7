// The tamper table (TamperTable.h) through whole runs: built once with the
// test publisher's key and once without a key, each program checks its own
// column. A refused row ends in the failed state with the refusal text,
// installs nothing, keeps the record and never opens the setup program.
#include "FileCheck.h"
#include "PublicKey.h"
#include "RunFixture.h"
#include "TamperTable.h"
#include "Gbk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

static_assert(tamper::kLargeFileBytes >= FileCheck::kHashBehindBytes, "the large file's rows hash it behind");

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// 更新失败,更新文件校验错误! in GBK, byte for byte.
const char kRefusalGbk[] = "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC,\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xD0\xA3\xD1\xE9\xB4\xED\xCE\xF3!";
const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";

class TamperTable : public testsupport::RunFixture {
protected:
    const update_list::SigningKey publisher = update_list::SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM);
    const update_list::SigningKey stranger = update_list::SigningKey::FromPemFile(TAVRO_TEST_STRANGER_PEM);
    const tamper::Setting setting{server, {{"a.dll", "new a\r\n"}, {"TAVROSetUp.exe", testsupport::SetupProgram()}},
                                  publisher, stranger};

    // The machine before each row: an older release installed.
    void resetMachine()
    {
        for (const auto& entry : fs::directory_iterator(install))
            fs::remove_all(entry.path());
        WriteFile(record, std::string("[Version]\r\nVer=") + tamper::kInstalledVersion + "\r\nAuthor=TAVRO\r\n");
        WriteFile(install + "/a.dll", "installed before");
    }

    std::string recordedVersion() const
    {
        char version[MAX_PATH] = {};
        GetPrivateProfileStringA("Version", "Ver", "", version, sizeof version, record.c_str());
        return version;
    }

    void expectRefused(const testsupport::RunOutcome& run)
    {
        EXPECT_EQ(std::string(run.status.text.GetString()), kRefusalGbk);
        EXPECT_TRUE(run.status.visible);
        EXPECT_EQ(testsupport::GbkToUtf8(run.start.text.GetString()), "更新失败");
        EXPECT_FALSE(run.start.enabled);
        EXPECT_TRUE(run.close.enabled);
        EXPECT_EQ(InstalledNames(), std::vector<std::string>{"a.dll"});
        EXPECT_EQ(ReadFile(install + "/a.dll"), "installed before");
        EXPECT_EQ(recordedVersion(), tamper::kInstalledVersion);
        EXPECT_EQ(WaitForSetupMarker(std::chrono::milliseconds(200)), "") << "the setup program ran";
    }
};

// The status line's last text in a run.
TEST_F(TamperTable, OnlyWhatThePublisherSignedInstallsAndKeyOrNotEverySizeAndHashIsChecked)
{
    const bool withKey = kUpdatePublicKey[0] != '\0';
    SCOPED_TRACE(withKey ? "built with the test publisher's key" : "built without a key");
    const std::vector<tamper::Row> rows = tamper::Rows();
    for (const tamper::Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetMachine();
        row.publish(setting);

        const testsupport::RunOutcome run = Run();

        ASSERT_TRUE(run.workerEnded);
        if ((withKey ? row.withKey : row.withoutKey) == tamper::Outcome::Refused) {
            expectRefused(run);
            continue;
        }
        EXPECT_EQ(testsupport::EndStatus(run), kDoneStatus);
        // Every release of the table has a setup program; waiting for it
        // also keeps it from running into the next row.
        EXPECT_EQ(WaitForSetupMarker(), install + "\n");
        // What a keyless program installs from a tampered list is whatever
        // that list names; the good release is the one to look into.
        if (&row == &rows.front()) {
            EXPECT_EQ(ReadFile(install + "/a.dll"), "new a\r\n");
            EXPECT_EQ(recordedVersion(), tamper::kOfferedVersion);
        }
    }
}

}  // namespace
