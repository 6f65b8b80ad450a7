// What a client receives from a release served on 127.0.0.1.
#include "BaseUrl.h"
#include "Gbk.h"
#include "Release.h"
#include "ReleaseRoutes.h"
#include "TempDir.h"
#include "httpfixture/Server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace release_server;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The length is passed because the literal holds NUL bytes: built from the bare literal, the
// string would end after "MZ". The 11 bytes also mix in CR, LF, 0x1A and 0xFF, so a text
// conversion or a cut at a NUL anywhere on the way to the client changes the body.
const std::string kPlayerBytes("MZ\0\0\x90\0\xff\r\n\x1a\0", 11);

// Runs a real HTTP server on a loopback port over a temporary release directory and asks it
// through httplib. A test calls Serve() first, which fills the directory and installs the routes,
// and then compares what Get() returns with literal text or with the files on disk.
class ReleaseServingTest : public ::testing::Test {
protected:
    // The files have to be in place before LoadRelease reads the directory. What a test writes or
    // removes afterwards therefore shows what the routes do at request time.
    void Serve(const std::string& utf8Version)
    {
        WriteFile(release_ / "player.dll", kPlayerBytes);
        WriteFile(release_ / "readme.txt", "Read me.\r\n");
        WriteFile(release_ / "TAVROSetUp.exe", "#!/bin/sh\n");
        WriteFile(outside_ / "secret.txt", "outside the release");
        // The server's port is known before the routes are installed, so the URLs in the list can
        // name it; Base() builds the same prefix for the expected texts.
        ServeRelease(server_, LoadRelease(release_.path().string(), utf8Version, BaseUrlOf("127.0.0.1", server_.Port())));
    }

    // The body, or "<status N>" for anything but 200.
    std::string Get(const std::string& target)
    {
        // The result is empty when no response arrived at all. Turning that and other statuses
        // into text lets a plain EXPECT_EQ on the body show what happened instead.
        const auto result = client_.Get(target.c_str());
        if (!result)
            return "<no response>";
        return result->status == 200 ? result->body : "<status " + std::to_string(result->status) + ">";
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_.Port()); }

    // The order of these members matters: client_ takes its port from server_, so server_ has to
    // be constructed first. Destruction runs backwards, so the server goes before the directories
    // it serves from.
    TempDir outside_;
    TempDir release_;
    httpfixture::Server server_;
    httplib::Client client_{"127.0.0.1", server_.Port()};
};

// What the client installs a listed file as: the text after the last '/'.
std::string InstalledName(const std::string& url)
{
    // Without a '/', rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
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
    // The path carries the version's GBK bytes, not its UTF-8 ones. Digits and dots stay, and the
    // other bytes become '_' and two hex digits: the space is _20 and the first character, D5 FD
    // in GBK, is _D5_FD.
    const std::string versionPath = "/update/2.0.1.0_20_D5_FD_CA_BD_B0_E6";

    // Byte order puts capitals first: 'T' (0x54) comes before 'p' (0x70) and 'r' (0x72). Ver=
    // holds the raw GBK bytes, while the URLs hold the escaped form.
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
        // The '=' and the CRLF around the URL make it match a whole value, so a longer URL that
        // merely contains this one does not pass.
        EXPECT_NE(Get("/update/2.0.1.0/list.ini").find("=" + url + "\r\n"), std::string::npos) << name;
        EXPECT_EQ(InstalledName(url), name);
        // Cutting off Base() leaves the request target, so the file is fetched by the very URL
        // that the list gives.
        EXPECT_EQ(Get(url.substr(Base().size())), testsupport::ReadFile(release_ / name)) << name;
    }
    // Checked against the constant as well, since a fault shared by WriteFile and ReadFile would
    // go unseen in the loop.
    EXPECT_EQ(Get("/update/2.0.1.0/files/player.dll"), kPlayerBytes);
}

TEST_F(ReleaseServingTest, ReadsAFileWhenItIsAskedFor)
{
    Serve("2.0.1.0");
    // Far larger than the 10 bytes present at loading, and mostly NULs: a body kept from the
    // start, or cut to the size known then, would not match.
    const std::string changed = std::string(200000, '\0') + "changed after the start";
    WriteFile(release_ / "readme.txt", changed);
    EXPECT_EQ(Get("/update/2.0.1.0/files/readme.txt"), changed);
}

TEST_F(ReleaseServingTest, AnswersNothingOutsideTheRelease)
{
    Serve("2.0.1.0");
    const std::string outside = "/" + outside_.path().filename().string() + "/secret.txt";
    const std::string files = "/update/2.0.1.0/files/";
    // These targets cover unknown names, the bare directory, ".." written plainly and
    // percent-encoded (%2e is '.', %2F is '/'), a name in the wrong case, and paths that lack the
    // version or the files directory. `outside` begins with '/', so it joins directly onto the
    // last "..".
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
    // The name was there when the release was loaded, so it is the missing file on disk that has
    // to lead to the 404.
    std::filesystem::remove(release_ / "readme.txt");
    EXPECT_EQ(Get("/update/2.0.1.0/files/readme.txt"), "<status 404>");
}

// A cut download resumes with "Range: bytes=N-" and If-Range holding the
// validator of the first response; the answers are nginx's for a static
// file, so that a client meets the same from either server.
TEST_F(ReleaseServingTest, AnswersARangeWhenItsValidatorStillNamesTheFile)
{
    Serve("2.0.1.0");
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    const std::string path = "/update/2.0.1.0/files/readme.txt";
    WriteFile(release_ / "readme.txt", bytes);
    const auto whole = client_.Get(path.c_str());
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
    const std::string etag = whole->get_header_value("ETag");
    const std::string lastModified = whole->get_header_value("Last-Modified");
    // A strong ETag opens with the quote, a weak one with W/. The cases below rely on this when
    // they put W/ in front to make a weak one.
    ASSERT_EQ(etag.front(), '"');
    ASSERT_EQ(lastModified.substr(lastModified.size() - 4), " GMT");

    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
        std::string body;
        std::string contentRange;  // "" for none
    };
    const std::string size = std::to_string(bytes.size());
    // With 100000 bytes the last offset is 99999. "bytes=60000-" thus yields 40000 bytes,
    // "bytes=-5" starts at 99995, and a start of 100000 is already past the end and gets 416 with
    // the size alone in Content-Range. A validator that does not match turns the answer into a
    // plain 200 with the whole file.
    const std::vector<Case> cases = {
        {"the rest, without a validator", {{"Range", "bytes=60000-"}}, 206, bytes.substr(60000),
         "bytes 60000-99999/" + size},
        {"the rest, while the ETag names the file", {{"Range", "bytes=60000-"}, {"If-Range", etag}}, 206,
         bytes.substr(60000), "bytes 60000-99999/" + size},
        {"the rest, while the date names the file", {{"Range", "bytes=1-"}, {"If-Range", lastModified}}, 206,
         bytes.substr(1), "bytes 1-99999/" + size},
        {"another ETag: the whole file", {{"Range", "bytes=60000-"}, {"If-Range", "\"0-186a0\""}}, 200, bytes, ""},
        {"a weak ETag never matches", {{"Range", "bytes=60000-"}, {"If-Range", "W/" + etag}}, 200, bytes, ""},
        {"another date: the whole file",
         {{"Range", "bytes=60000-"}, {"If-Range", "Thu, 01 Jan 1970 00:00:00 GMT"}}, 200, bytes, ""},
        {"from the last byte", {{"Range", "bytes=99999-"}, {"If-Range", etag}}, 206, bytes.substr(99999),
         "bytes 99999-99999/" + size},
        {"from the end: nothing left", {{"Range", "bytes=100000-"}, {"If-Range", etag}}, 416, "", "bytes */" + size},
        {"past the end", {{"Range", "bytes=200000-"}}, 416, "", "bytes */" + size},
        {"a closed range", {{"Range", "bytes=10-19"}}, 206, bytes.substr(10, 10), "bytes 10-19/" + size},
        {"the last bytes", {{"Range", "bytes=-5"}}, 206, bytes.substr(99995), "bytes 99995-99999/" + size},
        {"several ranges: the whole file", {{"Range", "bytes=0-1,5-9"}}, 200, bytes, ""},
        {"If-Range without a Range", {{"If-Range", etag}}, 200, bytes, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = client_.Get(path.c_str(), c.headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.body);
        // httplib gives "" for a header that is absent, so the empty contentRange of the 200 rows
        // asserts that none was sent.
        EXPECT_EQ(answer->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(answer->get_header_value("ETag"), etag);
    }

    // The file changed since the first response: neither of its validators
    // names it, and the whole new file comes.
    const std::string changed = bytes.substr(0, 50000) + "changed";
    WriteFile(release_ / "readme.txt", changed);
    // Last-Modified counts whole seconds, and the rewrite can fall within the same second as the
    // first one. Moving the time on by an hour makes the two dates differ for certain.
    std::filesystem::last_write_time(release_ / "readme.txt",
                                     std::filesystem::last_write_time(release_ / "readme.txt") + std::chrono::hours(1));
    for (const std::string& validator : {etag, lastModified}) {
        const auto answer = client_.Get(path.c_str(), {{"Range", "bytes=60000-"}, {"If-Range", validator}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << validator;
        EXPECT_EQ(answer->body, changed) << validator;
        EXPECT_NE(answer->get_header_value("ETag"), etag);
        EXPECT_NE(answer->get_header_value("Last-Modified"), lastModified);
    }
}
