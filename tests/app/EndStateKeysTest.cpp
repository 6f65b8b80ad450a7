// The keyboard at the end of a run: whichever way the run ended, Close has
// the focus and Esc ends the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "RunFixture.h"
#include "httpfixture/Server.h"

namespace {

using testsupport::ReleaseFile;

class EndStateKeys : public testsupport::RunFixture {};

TEST_F(EndStateKeys, CloseHasTheFocusAndEscEndsTheProgramAfterEveryEndState)
{
    const std::vector<ReleaseFile> files = {{"a.dll", "a bytes"}};
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* status;
    } endings[] = {
        {"done", [&] { ServeRelease("2.0.1.0", files); }, "1006 text 程序已经更新完成!(100%)"},
        {"failed", [&] { ReplyVersion("Error"); }, "1006 text 更新失败,请检测网络是否正常!"},
        {"no update", [&] { ReplyVersion("TAVRO#2.0.0.0#http://127.0.0.1/none.ini#"); },
         "1006 text 您的程序已经是最新最新版本，不需要更新!"},
        {"copy failed",
         [&] {
             ServeRelease("2.0.1.0", files);
             std::filesystem::create_directory(install + "/a.dll");
         },
         "1006 text 更新失败,无法复制更新文件!"},
        {"refused",
         [&] {
             ServeRelease("2.0.1.0", files);
             server.Route("/files/a.dll", httpfixture::Reply::Body("A bytes"));  // not the listed hash
         },
         "1006 text 更新失败,更新文件校验错误!"},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // The install directory is the current one: emptied, not replaced.
        for (const auto& entry : std::filesystem::directory_iterator(install))
            std::filesystem::remove_all(entry.path());
        std::filesystem::remove(record);
        ending.arrange();

        const testsupport::RunOutcome run = Run();
        EXPECT_EQ(testsupport::EndStatus(run), ending.status);
        EXPECT_TRUE(run.close.hasFocus);
        EXPECT_FALSE(run.start.hasFocus);
        EXPECT_TRUE(run.endedOnEscape);
    }
}

}  // namespace
