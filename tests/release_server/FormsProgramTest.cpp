// The forms as tavro-release-server's users meet them: --write-tree with
// --patch-versions, --verify decoding every form a list offers and
// refusing one that is not as the list names it, and a served release
// offering each file compressed.
#include "ChildProcess.h"
#include "FileForms.h"
#include "FormMaking.h"
#include "MadeForms.h"
#include "Release.h"
#include "ReleaseList.h"
#include "TempDir.h"
#include "update_list/UpdateList.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using release_server::ContentFilePath;
using release_server_test::ChildProcess;
using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kProgram = RELEASE_SERVER_PROGRAM;

std::string HexOf(const std::string& bytes) { return *update_list::DescribedFile("", bytes).sha256; }

std::string Text(uint32_t seed)
{
    std::string text;
    for (uint32_t line = 0; text.size() < 60000; ++line)
        text += "entry " + std::to_string(line * seed % 499) + " of the help file\n";
    return text;
}

std::string Program(int version)
{
    std::string file = made_forms::OldFile();
    file.replace(static_cast<size_t>(version) * 100 * 1024, 32, made_forms::Noise(32, 50 + version));
    return file;
}

class FormsProgram : public testing::Test {
protected:
    release_server_test::Finished Publish(int version, const std::vector<std::string>& extra = {})
    {
        fs::remove_all(release_.path());
        fs::create_directories(release_.path());
        WriteFile(release_ / "player.dll", Program(version));
        WriteFile(release_ / "help.txt", Text(static_cast<uint32_t>(version)));
        std::vector<std::string> arguments = {kProgram, "--dir", release_.path().string(), "--version",
                                              "2.0." + std::to_string(version) + ".0", "--base-url",
                                              "http://update.example", "--write-tree", site_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunToEnd(arguments);
    }

    std::string InSite(const std::string& path) const { return site_ + "/" + path; }
    std::string Patch(int from, int to) const
    {
        return InSite(ContentFilePath(HexOf(Program(to)), "player.dll." + HexOf(Program(from)) + ".patch").substr(1));
    }
    std::string Compressed(int version) const
    {
        return InSite(ContentFilePath(HexOf(Text(static_cast<uint32_t>(version))), "help.txt.zst").substr(1));
    }

    TempDir release_;
    TempDir out_;
    const std::string site_ = out_ / "site";
};

}  // namespace

TEST_F(FormsProgram, PatchVersionsSaysFromHowManyEarlierVersions)
{
    for (int v = 1; v <= 3; ++v) {
        const auto run = Publish(v, v == 3 ? std::vector<std::string>{"--patch-versions", "1"} : std::vector<std::string>{});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_TRUE(fs::exists(Patch(1, 2)));
    EXPECT_TRUE(fs::exists(Patch(2, 3)));
    EXPECT_FALSE(fs::exists(Patch(1, 3))) << "one version back only";
    EXPECT_TRUE(fs::exists(Compressed(3)));

    const auto none = Publish(4, {"--patch-versions", "0"});
    ASSERT_EQ(none.exitCode, 0) << none.err;
    const std::string list = ReadFile(InSite("update/2.0.4.0/list.ini"));
    EXPECT_FALSE(Contains(list, "\r\np1.")) << list;
    EXPECT_TRUE(Contains(list, "\r\nz1=http://update.example/update/files/")) << list;

    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--patch-versions", "101"}, "--patch-versions takes a number of versions from 0 to 100, not 101"},
        {{"--patch-versions", "-1"}, "--patch-versions takes a number of versions from 0 to 100, not -1"},
    };
    for (const Case& c : cases) {
        const auto run = Publish(5, c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    }
    const auto served = RunToEnd({kProgram, "--dir", release_.path().string(), "--version", "2.0.5.0",
                                  "--patch-versions", "2"});
    EXPECT_EQ(served.exitCode, 2);
    EXPECT_TRUE(Contains(served.err, "--patch-versions goes with --write-tree")) << served.err;
}

// Every form as a client would take it: its size and hash, then decoded
// into the file. One that is not as the list names it fails the check,
// naming it, though a client would fall back to the file whole.
TEST_F(FormsProgram, VerifyDecodesEveryFormAndRefusesOneThatIsNotAsNamed)
{
    ASSERT_EQ(Publish(1).exitCode, 0);
    const auto second = Publish(2, {"--sign-key", TAVRO_TEST_PUBLISHER_PEM});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string key = RunToEnd({kProgram, "--sign-key", TAVRO_TEST_PUBLISHER_PEM, "--print-public-key"}).out;
    const std::string publicKey = key.substr(0, key.find('\n'));
    const auto good = RunToEnd({kProgram, "--verify", site_, "--public-key", publicKey});
    EXPECT_EQ(good.exitCode, 0) << good.out;
    EXPECT_TRUE(Contains(good.out, "ok: 3 smaller forms are in the tree, each decoding into its file")) << good.out;

    struct Case {
        const char* name;
        std::string path;
        std::string bytes;  // what the form's file is made to hold
        const char* finding;
    };
    std::string flipped = ReadFile(Patch(1, 2));
    flipped[flipped.size() / 2] ^= 1;
    const Case cases[] = {
        {"a patch with a byte changed", Patch(1, 2), flipped, "is not the form whose size and SHA-256 the list names"},
        {"a compressed file cut short", Compressed(2), ReadFile(Compressed(2)).substr(0, 100),
         "is not the form whose size and SHA-256 the list names"},
        {"a compressed file gone", Compressed(2), "", "is missing or cannot be read"},
    };
    for (const Case& c : cases) {
        const std::string kept = ReadFile(c.path);
        if (c.bytes.empty())
            fs::remove(c.path);
        else
            WriteFile(c.path, c.bytes);
        const auto run = RunToEnd({kProgram, "--verify", site_, "--public-key", publicKey});
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out;
        EXPECT_TRUE(Contains(run.out, "error: " + c.path)) << c.name << "\n" << run.out;
        EXPECT_TRUE(Contains(run.out, c.finding)) << c.name << "\n" << run.out;
        WriteFile(c.path, kept);
    }
    EXPECT_EQ(RunToEnd({kProgram, "--verify", site_, "--public-key", publicKey}).exitCode, 0);
}

// A form that holds the bytes the list names but does not turn into the
// file (the publisher's tool never writes one; a hand-edited list does)
// is found by decoding it.
TEST_F(FormsProgram, VerifyRefusesAFormThatDoesNotDecodeIntoItsFile)
{
    ASSERT_EQ(Publish(1).exitCode, 0);
    const std::string listPath = InSite("update/2.0.1.0/list.ini");
    const std::string other = made_forms::Make(Text(7), {});
    WriteFile(Compressed(1), other);
    std::string list = ReadFile(listPath);
    const ReleaseList read = ReadReleaseList(list);
    const OfferedForm* form = read.CompressedForm(read.entries.at(0));
    ASSERT_NE(form, nullptr) << list;
    const std::string sizeLine = "zs1=" + std::to_string(form->form.size) + "\r\n";
    const std::string hashLine = "zh1=" + update_list::HexOf(form->form.sha256) + "\r\n";
    ASSERT_TRUE(Contains(list, sizeLine) && Contains(list, hashLine)) << list;
    list.replace(list.find(sizeLine), sizeLine.size(), "zs1=" + std::to_string(other.size()) + "\r\n");
    list.replace(list.find(hashLine), hashLine.size(), "zh1=" + HexOf(other) + "\r\n");
    WriteFile(listPath, list);

    const auto run = RunToEnd({kProgram, "--verify", site_});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(Contains(run.out, "does not decode into the file the list names (")) << run.out;
}

TEST(ServedForms, AServedReleaseOffersEachFileCompressedWhenThatSavesATenth)
{
    TempDir release;
    const std::string help = Text(3);
    const std::string noise = made_forms::Noise(50000, 9);
    WriteFile(release / "help.txt", help);
    WriteFile(release / "noise.dat", noise);
    ChildProcess server({kProgram, "--dir", release.path().string(), "--version", "2.0.1.0", "--port", "0"});
    const std::string ready = server.ReadLine();
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(ready.substr(0, prefix.size()), prefix) << ready << server.Errors();
    const int port = std::stoi(ready.substr(prefix.size()));
    httplib::Client client("127.0.0.1", port);

    const auto list = client.Get("/update/2.0.1.0/list.ini");
    ASSERT_TRUE(list);
    const ReleaseList read = ReadReleaseList(list->body);
    ASSERT_EQ(read.entries.size(), 2u) << list->body;
    EXPECT_EQ(read.CompressedForm(read.entries[1]), nullptr) << "noise does not compress";
    const OfferedForm* form = read.CompressedForm(read.entries[0]);
    ASSERT_NE(form, nullptr) << list->body;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(std::string(form->url), base + "/update/2.0.1.0/files/help.txt.zst");
    const auto compressed = client.Get(std::string(form->url.substr(base.size())));
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->status, 200);
    EXPECT_EQ(made_forms::DigestOf(compressed->body), form->form);
    EXPECT_EQ(release_server::DecodedForm(compressed->body, nullptr, made_forms::DigestOf(help)), FormResult::Ok);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
}
