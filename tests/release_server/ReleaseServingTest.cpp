// What a client receives from a release served on 127.0.0.1.
#include "BaseUrl.h"
#include "Gbk.h"
#include "Release.h"
#include "ReleaseRoutes.h"
#include "TempDir.h"
#include "httpfixture/Server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

using namespace release_server;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kPlayerBytes("MZ\0\0\x90\0\xff\r\n\x1a\0", 11);

class ReleaseServingTest : public ::testing::Test {
protected:
    void Serve(const std::string& utf8Version)
    {
        WriteFile(release_ / "player.dll", kPlayerBytes);
        WriteFile(release_ / "readme.txt", "Read me.\r\n");
        WriteFile(release_ / "TAVROSetUp.exe", "#!/bin/sh\n");
        WriteFile(outside_ / "secret.txt", "outside the release");
        ServeRelease(server_, LoadRelease(release_.path().string(), utf8Version, BaseUrlOf("127.0.0.1", server_.Port())));
    }

    // The body, or "<status N>" for anything but 200.
    std::string Get(const std::string& target)
    {
        const auto result = client_.Get(target.c_str());
        if (!result)
            return "<no response>";
        return result->status == 200 ? result->body : "<status " + std::to_string(result->status) + ">";
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_.Port()); }

    TempDir outside_;
    TempDir release_;
    httpfixture::Server server_;
    httplib::Client client_{"127.0.0.1", server_.Port()};
};

// What the client installs a listed file as: the text after the last '/'.
std::string InstalledName(const std::string& url)
{
    return url.substr(url.rfind('/') + 1);
}

}  // namespace

TEST_F(ReleaseServingTest, RepliesWithTheVersionAndTheListUrl)
{
    Serve("2.0.1.0");
    EXPECT_EQ(Get("/index.asp?action=Auto"), "TAVRO#2.0.1.0#" + Base() + "/update/2.0.1.0/list.ini#");
}

TEST_F(ReleaseServingTest, ListsEveryFileInByteOrderWithTheVersionInGbk)
{
    Serve("2.0.1.0 \xe6\xad\xa3\xe5\xbc\x8f\xe7\x89\x88");  // 正式版
    const std::string gbkVersion = testsupport::Utf8ToGbk("2.0.1.0 \xe6\xad\xa3\xe5\xbc\x8f\xe7\x89\x88");
    const std::string versionPath = "/update/2.0.1.0_20_D5_FD_CA_BD_B0_E6";

    EXPECT_EQ(Get(versionPath + "/list.ini"),
              "[Version]\r\n"
              "MaxF=3\r\n"
              "f1=" + Base() + versionPath + "/files/TAVROSetUp.exe\r\n"
              "s1=10\r\n"
              "h1=a8076d3d28d21e02012b20eaf7dbf75409a6277134439025f282e368e3305abf\r\n"
              "f2=" + Base() + versionPath + "/files/player.dll\r\n"
              "s2=11\r\n"
              "h2=7f36cebedbad5c83bd1d68f383c837aafcc64aefc45b7423f55dbc0c4cc8f49b\r\n"
              "f3=" + Base() + versionPath + "/files/readme.txt\r\n"
              "s3=10\r\n"
              "h3=d8165a24c6e4ad26a7f9888c6ff16ddb1d2028247d97890e26f82a2be0e7b178\r\n"
              "Ver=" + gbkVersion + "\r\n");
    EXPECT_EQ(Get("/index.asp?action=Auto"), "TAVRO#" + gbkVersion + "#" + Base() + versionPath + "/list.ini#");
}

TEST_F(ReleaseServingTest, ServesEachListedFileByteForByteUnderItsInstalledName)
{
    Serve("2.0.1.0");
    for (const char* name : {"TAVROSetUp.exe", "player.dll", "readme.txt"}) {
        const std::string url = Base() + "/update/2.0.1.0/files/" + name;
        EXPECT_NE(Get("/update/2.0.1.0/list.ini").find("=" + url + "\r\n"), std::string::npos) << name;
        EXPECT_EQ(InstalledName(url), name);
        EXPECT_EQ(Get(url.substr(Base().size())), testsupport::ReadFile(release_ / name)) << name;
    }
    EXPECT_EQ(Get("/update/2.0.1.0/files/player.dll"), kPlayerBytes);
}

TEST_F(ReleaseServingTest, ReadsAFileWhenItIsAskedFor)
{
    Serve("2.0.1.0");
    const std::string changed = std::string(200000, '\0') + "changed after the start";
    WriteFile(release_ / "readme.txt", changed);
    EXPECT_EQ(Get("/update/2.0.1.0/files/readme.txt"), changed);
}

TEST_F(ReleaseServingTest, AnswersNothingOutsideTheRelease)
{
    Serve("2.0.1.0");
    const std::string outside = "/" + outside_.path().filename().string() + "/secret.txt";
    const std::string files = "/update/2.0.1.0/files/";
    for (const std::string& target :
         std::vector<std::string>{files + "unknown.bin", files, "/update/2.0.1.0/files", files + "../list.ini",
                                  files + "..%2Flist.ini", files + "../../../../.." + outside,
                                  files + "%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e" + outside, files + "PLAYER.DLL",
                                  "/update/files/player.dll", "/update/player.dll", "/player.dll", "/"}) {
        EXPECT_EQ(Get(target), "<status 404>") << target;
    }
}

TEST_F(ReleaseServingTest, AnswersAFileRemovedAfterTheStartWith404)
{
    Serve("2.0.1.0");
    std::filesystem::remove(release_ / "readme.txt");
    EXPECT_EQ(Get("/update/2.0.1.0/files/readme.txt"), "<status 404>");
}
