// The keyboard at the end of a run, as a user without a mouse has it:
// whichever way the run ended, Close has the focus, and Esc ends the
// program, as Enter does, which presses Close.
#include <gtest/gtest.h>

#include <functional>

#include "LoopbackEndpoint.h"
#include "ReleaseRoutes.h"
#include "UpdaterFixture.h"
#include "resource.h"

namespace {

using httpfixture::Reply;

std::string releaseDirectory() { return e2e::WindowsPath(TAVRO_E2E_RELEASE_DIR); }

class EndStateKeys : public e2e::UpdaterFixture {};

TEST_F(EndStateKeys, CloseHasTheFocusAndTheKeyboardEndsTheProgramAfterEveryEndState)
{
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* status;
        WORD key = VK_ESCAPE;
    } endings[] = {
        {"done", [&] { ServeRelease(releaseDirectory(), "2.1.0.0"); }, "程序已经更新完成!(100%)"},
        {"failed", [&] { server.Route(testsupport::kEndpointPath, Reply::Body("Not Found", 404)); },
         "更新失败,请检测网络是否正常!"},
        {"failed, then Enter", [&] { server.Route(testsupport::kEndpointPath, Reply::Body("Not Found", 404)); },
         "更新失败,请检测网络是否正常!", VK_RETURN},
        {"no update", [&] { ReplyVersion("TAVRO#2.0.0.0#http://127.0.0.1/none.ini#"); },
         "您的程序已经是最新最新版本，不需要更新!"},
        {"copy failed",
         [&] {
             ServeRelease(releaseDirectory(), "2.1.0.0");
             CreateDirectoryA(Installed("TAVROPlayer.dat").c_str(), nullptr);
         },
         "更新失败,无法复制更新文件!"},
        {"refused",
         [&] {
             const release_server::Release release = ServeRelease(releaseDirectory(), "2.1.0.0");
             server.Route(release_server::FilePath(release, "TAVROPlayer.dat"), Reply::Body("not the listed bytes"));
         },
         "更新失败,更新文件校验错误!"},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        NewInstallation();
        ending.arrange();

        const e2e::DialogProbe dialog = StartProgram();
        ASSERT_TRUE(ClickStartAndWaitForTheEnd(dialog));
        EXPECT_EQ(dialog.Text(IDC_STATUS), ending.status);
        EXPECT_TRUE(WaitForFocus(dialog, IDC_CLOSE));
        EXPECT_TRUE(dialog.PressKey(ending.key));
        EXPECT_EQ(WaitForProgramToEnd(5000), std::optional<DWORD>(0));
        // The setup program a done run opens has run before its directory
        // goes; one still starting there would not end.
        if (std::string(ending.status) == endings[0].status) {
            EXPECT_TRUE(WaitForInstalled("TAVROSetUp.ran"));
        }
    }
}

}  // namespace
