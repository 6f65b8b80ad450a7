// Whole runs whose file transfer was cut off: the next run asks for the
// rest of what it kept, and takes only a rest that continues those bytes;
// whatever else the server answers, or a continued file that fails its
// check, ends in the whole file. Nothing kept outlives its use.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "RunFixture.h"
#include "httpfixture/Reply.h"

namespace {

namespace fs = std::filesystem;
using httpfixture::Reply;
using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";
const char kFailedStatus[] = "1006 text 更新失败,请检测网络是否正常!";

constexpr size_t kSize = 3 * 1024 * 1024;
constexpr size_t kCut = 1024 * 1024;

std::string releaseBytes()
{
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 5);
    return bytes;
}

Lines namesIn(const fs::path& directory)
{
    Lines names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Resume : public testsupport::RunFixture {
protected:
    // The run's working directory's "kept" directory; empty when there is none.
    fs::path keptDirectory() const
    {
        for (const std::string& name : namesIn(temp))
            if (name.rfind("TAVROUpdate-", 0) == 0)
                return fs::path(temp) / name / "kept";
        return {};
    }
    // The Range headers of the requests for the file since the first `before`
    // requests, "" for a request without one.
    Lines rangesSince(size_t before) const
    {
        Lines ranges;
        const std::vector<httpfixture::RecordedRequest> requests = server.Requests();
        for (size_t i = before; i < requests.size(); ++i)
            if (requests[i].path == "/files/big.dat") {
                const Lines values = requests[i].HeaderValues("Range");
                ranges.push_back(values.empty() ? "" : values.front());
            }
        return ranges;
    }
    // Serves the release of the file `bytes` (file's, unless given), its
    // list with or without size and hash, and `reply` for its file.
    void serve(bool withSizeAndHash, Reply reply) { serve(withSizeAndHash, std::move(reply), file.bytes); }
    void serve(bool withSizeAndHash, Reply reply, const std::string& bytes)
    {
        ServeRelease("2.0.1.0", {{"big.dat", bytes}});
        if (!withSizeAndHash)
            server.Route("/list.ini", Reply::Body("[Version]\r\nMaxF=1\r\nf1=" + server.Url("/files/big.dat") +
                                                  "\r\nVer=2.0.1.0\r\n"));
        server.Route("/files/big.dat", std::move(reply));
    }
    std::string log() const { return ReadFile(temp + "/TAVROUpdate.log"); }

    const ReleaseFile file{"big.dat", releaseBytes()};
    const std::string served = (root.path() / "big.dat").string();
};

TEST_F(Resume, TheNextRunGoesOnFromWhatTheCutTransferKept)
{
    std::string otherFirstPart = file.bytes;
    std::fill(otherFirstPart.begin(), otherFirstPart.begin() + kCut, 'x');
    const std::string rest = std::to_string(kSize - kCut) + " bytes, on from " + std::to_string(kCut) + " kept bytes";
    const std::string range = "bytes=" + std::to_string(kCut) + "-";
    enum class Second { SameFile, WholeFile, RangeRefused, ChangedFile };
    struct Row {
        const char* what;
        bool cutFromOtherBytes;  // the kept bytes are not the file's, under the same validator
        Second second;
        Lines ranges;  // asked in the second run, "" for the whole file
        bool wentOn;   // the second run continued the kept bytes
    } rows[] = {
        {"a 206 of the rest continues the kept bytes", false, Second::SameFile, {range}, true},
        {"a 200 instead of a 206 is taken whole", false, Second::WholeFile, {range}, false},
        {"a 416 is asked again for the whole file", false, Second::RangeRefused, {range, ""}, false},
        {"a file changed on the server since comes whole", false, Second::ChangedFile, {range}, false},
        {"a continued file that fails its hash is fetched whole once", true, Second::SameFile, {range, ""}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        fs::remove(install + "/big.dat");
        WriteFile(served, row.cutFromOtherBytes ? otherFirstPart : file.bytes);
        const auto written = fs::last_write_time(served);
        serve(true, Reply::StaticFileCutAfter(served, kCut));
        EXPECT_EQ(testsupport::EndStatus(Run()), kFailedStatus);
        const fs::path kept = keptDirectory();
        ASSERT_FALSE(kept.empty());
        const Lines keptNames = namesIn(kept);
        ASSERT_EQ(keptNames.size(), 2u);
        EXPECT_EQ(fs::file_size(kept / keptNames[0]), kCut);
        EXPECT_EQ(keptNames[1], keptNames[0] + ".from");

        WriteFile(served, file.bytes);
        fs::last_write_time(served, row.second == Second::ChangedFile ? written + std::chrono::seconds(10) : written);
        const size_t before = server.Requests().size();
        serve(true, row.second == Second::WholeFile      ? Reply::Body(file.bytes)
                    : row.second == Second::RangeRefused ? Reply::RangeRefused(file.bytes)
                                                         : Reply::StaticFile(served));
        EXPECT_EQ(testsupport::EndStatus(Run()), kDoneStatus);
        EXPECT_EQ(rangesSince(before), row.ranges);
        EXPECT_EQ(log().find(rest) != std::string::npos, row.wentOn) << log();
        EXPECT_TRUE(ReadFile(install + "/big.dat") == file.bytes);
        EXPECT_EQ(namesIn(temp), Lines{"TAVROUpdate.log"});
        const std::vector<httpfixture::RecordedRequest> requests = server.Requests();
        for (size_t i = before; i < requests.size(); ++i)
            if (!requests[i].HeaderValues("Range").empty()) {
                const Lines ifRange = requests[i].HeaderValues("If-Range");
                ASSERT_EQ(ifRange.size(), 1u);
                EXPECT_EQ(ifRange[0].front(), '"') << "the first response's ETag, not its date";
            }
    }
}

TEST_F(Resume, AFileWithoutSizeAndHashOrBelowAMebibyteIsNeverKept)
{
    const std::string small(1024 * 1024 - 1, 's');
    struct Row {
        const char* what;
        bool withSizeAndHash;
        std::string bytes;
    } rows[] = {
        {"without size and hash", false, file.bytes},
        {"a byte under a mebibyte", true, small},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        WriteFile(served, row.bytes);
        serve(row.withSizeAndHash, Reply::StaticFileCutAfter(served, row.bytes.size() / 2), row.bytes);
        EXPECT_EQ(testsupport::EndStatus(Run()), kFailedStatus);
        EXPECT_EQ(namesIn(keptDirectory()), Lines{});

        const size_t before = server.Requests().size();
        serve(row.withSizeAndHash, Reply::StaticFile(served), row.bytes);
        EXPECT_EQ(testsupport::EndStatus(Run()), kDoneStatus);
        EXPECT_EQ(rangesSince(before), Lines{""});
    }
}

TEST_F(Resume, WhatIsKeptGoesWhenTheListNoLongerNamesIt)
{
    WriteFile(served, file.bytes);
    serve(true, Reply::StaticFileCutAfter(served, kCut));
    EXPECT_EQ(testsupport::EndStatus(Run()), kFailedStatus);
    ASSERT_EQ(namesIn(keptDirectory()).size(), 2u);

    // The next release names another file, which does not arrive either.
    ServeRelease("2.0.2.0", {{"other.dat", "other"}});
    server.Route("/files/other.dat", Reply::Body("", 404));
    EXPECT_EQ(testsupport::EndStatus(Run()), kFailedStatus);
    EXPECT_EQ(namesIn(keptDirectory()), Lines{});
}

}  // namespace
