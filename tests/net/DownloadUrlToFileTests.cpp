/*
 * Runs DownloadUrlToFile against a loopback server that each test gives its replies, then looks at
 * the result code and at what is left on disk. A transfer that returns 0 must leave exactly the
 * served bytes at the target, and one that returns -1 must leave the target as it was. Where a
 * test looks for a ".part" file beside the target, none may remain either way. Tables of rows
 * share one target path, so what a row finds there depends on what was written before it.
 */
#include "HttpTransfer.h"
#include "LoopbackTest.h"
#include "TempDir.h"

#include <string>

using httpfixture::Reply;
using nettest::LoopbackTest;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// 768 bytes, 0 to 255 three times over, so NUL, CR, LF and 0xFF all occur, and a transfer that
// treats the body as text would show.
std::string EveryByteValue()
{
    std::string bytes;
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes += static_cast<char>(value);
    return bytes;
}

}  // namespace

class DownloadUrlToFile_ : public LoopbackTest {
protected:
    // Declared before target_, which is built from it: members are initialised in order of
    // declaration.
    testsupport::TempDir dir_;
    const std::string target_ = dir_ / "TemUpLst.ini";
};

TEST_F(DownloadUrlToFile_, StoresTheBodyByteForByte)
{
    const std::string generated = httpfixture::GeneratedBody(1 << 20);
    // Bodies with a NUL inside are built with an explicit length, since a string made from the
    // bare literal would end at the NUL, "a\0b" as "a".
    const struct {
        const char* name;
        Reply reply;
        std::string expected;
    } cases[] = {
        {"every byte value", Reply::Body(EveryByteValue()), EveryByteValue()},
        {"1 MiB with NUL bytes", Reply::Generated(generated.size()), generated},
        {"chunked with NUL bytes", Reply::Chunked({std::string("a\0b", 3), std::string(20000, '\0'), "end"}),
         std::string("a\0b", 3) + std::string(20000, '\0') + "end"},
        {"empty", Reply::Body(""), ""},
    };
    for (const auto& row : cases) {
        server_.Route("/file", row.reply);
        ASSERT_EQ(DownloadUrlToFile(server_.Url("/file").c_str(), target_.c_str()), 0) << row.name;
        // Tells an empty file from a missing one, which the comparison of contents alone may not
        // do for the "empty" row.
        ASSERT_TRUE(Exists(target_)) << row.name;
        EXPECT_TRUE(ReadFile(target_) == row.expected) << row.name;
        EXPECT_FALSE(Exists(target_ + ".part")) << row.name;
    }
}

TEST_F(DownloadUrlToFile_, ReplacesAnExistingFile)
{
    // 38 bytes against the 19 of the new body: writing over the file without truncating it would
    // leave the old tail behind.
    WriteFile(target_, "an older and much longer list of files");
    server_.Route("/file", Reply::Body("[Version]\r\nMaxF=1\r\n"));

    ASSERT_EQ(DownloadUrlToFile(server_.Url("/file").c_str(), target_.c_str()), 0);
    EXPECT_EQ(ReadFile(target_), "[Version]\r\nMaxF=1\r\n");
}

TEST_F(DownloadUrlToFile_, AFailedTransferKeepsTheOldFileAndLeavesNoPart)
{
    // The stalled reply never ends by itself, so that row lasts as long as the client's time-outs
    // allow.
    nettest::ScopedTransferTimeouts shortTimeouts(2000, 300);
    nettest::RefusingPort refusing;
    server_.Route("/cut", Reply::CutShort(std::string(40000, 'n'), 100000));
    server_.Route("/cut-chunked", Reply::ChunkedCutShort({std::string(40000, 'n'), "more"}));
    server_.Route("/stall", Reply::Stall(std::string(40000, 'n'), nettest::kUntilServerStops));
    server_.Route("/missing", Reply::Body("not found page", 404));
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"closed before Content-Length", server_.Url("/cut")},
        {"closed before the last chunk", server_.Url("/cut-chunked")},
        {"stalled in the body", server_.Url("/stall")},
        {"status 404", server_.Url("/missing")},
        {"refused", refusing.Url("/file")},
        {"another scheme", "ftp://127.0.0.1/file"},
    };
    for (const auto& row : cases) {
        // Written afresh for each row, so that damage done by one row cannot show up as a failure
        // of the next.
        WriteFile(target_, "old contents");
        EXPECT_EQ(DownloadUrlToFile(row.url.c_str(), target_.c_str()), -1) << row.name;
        EXPECT_EQ(ReadFile(target_), "old contents") << row.name;
        EXPECT_FALSE(Exists(target_ + ".part")) << row.name;
    }
}

TEST_F(DownloadUrlToFile_, FailsWhenTheDirectoryIsMissing)
{
    server_.Route("/file", Reply::Body("contents"));
    const std::string path = dir_ / "no-such-dir/file.bin";

    EXPECT_EQ(DownloadUrlToFile(server_.Url("/file").c_str(), path.c_str()), -1);
    EXPECT_FALSE(Exists(dir_ / "no-such-dir"));
}

TEST_F(DownloadUrlToFile_, ABodyLongerThanTheMaximumFailsAndKeepsTheOldFile)
{
    const unsigned long long maximum = 100000;
    const std::string longest = httpfixture::GeneratedBody(maximum);
    // The maximum is inclusive: 100000 bytes pass, 100001 fail. The chunked row has no total
    // length to refuse beforehand; its first chunk fills the limit exactly, and only the "x" after
    // it goes over.
    const struct {
        const char* name;
        Reply reply;
        int result;
    } cases[] = {
        {"exactly the maximum", Reply::Generated(maximum), 0},
        {"one byte more, announced", Reply::Generated(maximum + 1), -1},
        {"one byte more, chunked", Reply::Chunked({longest, "x"}), -1},
    };
    for (const auto& row : cases) {
        WriteFile(target_, "old contents");
        server_.Route("/file", row.reply);
        ASSERT_EQ(DownloadUrlToFile(server_.Url("/file").c_str(), target_.c_str(), maximum), row.result) << row.name;
        EXPECT_TRUE(ReadFile(target_) == (row.result == 0 ? longest : "old contents")) << row.name;
        EXPECT_FALSE(Exists(target_ + ".part")) << row.name;
    }
}
