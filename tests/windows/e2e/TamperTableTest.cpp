// The tamper table (tests/release_check/TamperTable.h) through
// TAVROUpdate.exe under Wine, whose BCrypt verifies the signatures: the
// program built with the test publisher's key refuses every row but the
// good release; the keyless build refuses only files that do not match
// their list. A refused row ends in the failed state with the refusal text,
// installs nothing, keeps the record and never opens the setup program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamperTable.h"
#include "TempDir.h"
#include "UpdaterFixture.h"
#include "resource.h"

namespace {

using e2e::DialogProbe;
using testsupport::ReadFile;

// 更新失败,更新文件校验错误! in GBK, byte for byte.
const char kRefusalGbk[] = "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC,\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xD0\xA3\xD1\xE9\xB4\xED\xCE\xF3!";

// The end state's captions follow Close's enabling, which is what a run's
// end is waited for by: the control's text once it is `text`, or after a
// few seconds whatever it is.
std::string TextOnceItIs(const DialogProbe& dialog, int id, const std::string& text)
{
    for (int attempt = 0; attempt < 50 && dialog.Text(id) != text; ++attempt)
        Sleep(100);
    return dialog.Text(id);
}

std::string releaseFile(const std::string& name)
{
    return ReadFile(e2e::WindowsPath(TAVRO_E2E_RELEASE_DIR) + "\\" + name);
}

class TamperTable : public e2e::UpdaterFixture {
protected:
    const update_list::SigningKey publisher =
        update_list::SigningKey::FromPemFile(e2e::WindowsPath(TAVRO_TEST_PUBLISHER_PEM));
    const update_list::SigningKey stranger =
        update_list::SigningKey::FromPemFile(e2e::WindowsPath(TAVRO_TEST_STRANGER_PEM));
    const tamper::Setting setting{server,
                                  {{"TAVROPlayer.dat", releaseFile("TAVROPlayer.dat")},
                                   {"TAVROSetUp.exe", releaseFile("TAVROSetUp.exe")}},
                                  publisher,
                                  stranger};

    // Every row of one column, each on a machine with an older release
    // installed.
    void RunColumn(const std::string& program, bool withKey)
    {
        const std::vector<tamper::Row> rows = tamper::Rows();
        for (const tamper::Row& row : rows) {
            SCOPED_TRACE(row.name);
            NewInstallation();
            testsupport::WriteFile(BesideTheRecord("TAVROUpdate.ini"),
                                   std::string("[Version]\r\nVer=") + tamper::kInstalledVersion + "\r\nAuthor=TAVRO\r\n");
            testsupport::WriteFile(Installed("TAVROPlayer.dat"), "installed before");
            row.publish(setting);

            const DialogProbe dialog = StartProgram(program);
            ASSERT_TRUE(ClickStartAndWaitForTheEnd(dialog)) << "the run did not end";
            if ((withKey ? row.withKey : row.withoutKey) == tamper::Outcome::Refused) {
                char status[64] = {};
                GetWindowTextA(GetDlgItem(dialog.Window(), IDC_STATUS), status, sizeof status);
                EXPECT_EQ(std::string(status), kRefusalGbk);
                EXPECT_TRUE(dialog.Visible(IDC_STATUS));
                EXPECT_EQ(TextOnceItIs(dialog, IDC_START, "更新失败"), "更新失败");
                EXPECT_FALSE(dialog.Enabled(IDC_START));
                EXPECT_EQ(InstalledNames(), std::vector<std::string>{"TAVROPlayer.dat"});
                EXPECT_EQ(ReadFile(Installed("TAVROPlayer.dat")), "installed before");
                EXPECT_EQ(RecordedVersion(), tamper::kInstalledVersion);
                Sleep(300);
                EXPECT_FALSE(testsupport::Exists(Installed("TAVROSetUp.ran"))) << "the setup program ran";
            } else {
                EXPECT_EQ(dialog.Text(IDC_STATUS), "程序已经更新完成!(100%)");
                // Every release of the table has a setup program; waiting
                // for it also keeps it from running into the next row.
                EXPECT_TRUE(WaitForInstalled("TAVROSetUp.ran"));
                if (&row == &rows.front()) {
                    EXPECT_TRUE(ReadFile(Installed("TAVROPlayer.dat")) == releaseFile("TAVROPlayer.dat"));
                    EXPECT_EQ(RecordedVersion(), tamper::kOfferedVersion);
                }
            }
            EXPECT_TRUE(CloseProgram(dialog));
        }
    }
};

TEST_F(TamperTable, WithTheTestKeyOnlyWhatThePublisherSignedInstalls)
{
    RunColumn(TAVRO_E2E_UPDATER_SIGNED, true);
}

TEST_F(TamperTable, WithoutAKeyEverySizeAndHashTheListNamesIsChecked)
{
    RunColumn(TAVRO_E2E_UPDATER, false);
}

}  // namespace
