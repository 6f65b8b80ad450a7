// TAVROUpdate.exe under Wine with a file transfer cut off midway: the next
// run asks for the rest with the first response's validator, goes on from
// what was kept only with a 206 of exactly the rest, and fetches the file
// whole when the server refuses the range or the continued file fails its
// hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Release.h"
#include "TempDir.h"
#include "UpdaterFixture.h"
#include "httpfixture/Reply.h"
#include "resource.h"

namespace {

namespace fs = std::filesystem;
using httpfixture::Reply;
using Lines = std::vector<std::string>;

const char kDoneStatus[] = "程序已经更新完成!(100%)";
const char kFailedStatus[] = "更新失败,请检测网络是否正常!";
constexpr size_t kSize = 3 * 1024 * 1024;
constexpr size_t kCut = 1024 * 1024;

class Resume : public e2e::UpdaterFixture {
protected:
    // The names in the run's working directory's "kept" directory.
    static Lines keptNames()
    {
        Lines names;
        std::error_code error;
        for (const fs::directory_entry& work : fs::directory_iterator(TemporaryDirectory(), error))
            if (work.path().filename().string().rfind("TAVROUpdate-", 0) == 0)
                for (const fs::directory_entry& kept : fs::directory_iterator(work.path() / "kept", error))
                    names.push_back(kept.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The Range headers of the requests for the file since the first
    // `before`, "" for a request without one.
    Lines rangesSince(size_t before) const
    {
        Lines ranges;
        const std::vector<httpfixture::RecordedRequest> requests = server.Requests();
        for (size_t i = before; i < requests.size(); ++i)
            if (requests[i].path == filePath) {
                const Lines values = requests[i].HeaderValues("Range");
                ranges.push_back(values.empty() ? "" : values.front());
            }
        return ranges;
    }

    testsupport::TempDir releaseDirectory;
    const std::string served = (releaseDirectory.path() / "big.dat").string();
    std::string filePath;
};

TEST_F(Resume, TheNextRunGoesOnFromWhatTheCutTransferKept)
{
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 5);
    std::string otherFirstPart = bytes;
    std::fill(otherFirstPart.begin(), otherFirstPart.begin() + kCut, 'x');
    const std::string range = "bytes=" + std::to_string(kCut) + "-";
    const std::string wentOn = ", on from " + std::to_string(kCut) + " kept bytes";
    struct Row {
        const char* what;
        bool cutFromOtherBytes;  // the kept bytes are not the file's, under the same validator
        bool rangeRefused;       // the second run's server answers a Range with 416
        Lines ranges;
        bool continued;
    } rows[] = {
        {"a 206 of the rest continues the kept bytes", false, false, {range}, true},
        {"a 416 is asked again for the whole file", false, true, {range, ""}, false},
        {"a continued file that fails its hash is fetched whole once", true, false, {range, ""}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewInstallation();
        testsupport::WriteFile(served, bytes);
        const fs::file_time_type written = fs::last_write_time(served);
        const release_server::Release release = ServeRelease(releaseDirectory.path().string(), "2.1.0.0");
        filePath = release_server::FileUrl(release, "big.dat").substr(server.Url("").size());
        if (row.cutFromOtherBytes) {
            testsupport::WriteFile(served, otherFirstPart);
            fs::last_write_time(served, written);
        }
        server.Route(filePath, Reply::StaticFileCutAfter(served, kCut));
        EXPECT_EQ(RunAndClose(), kFailedStatus);
        const Lines kept = keptNames();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[1], kept[0] + ".from");

        testsupport::WriteFile(served, bytes);
        fs::last_write_time(served, written);
        const size_t before = server.Requests().size();
        server.Route(filePath, row.rangeRefused ? Reply::RangeRefused(bytes) : Reply::StaticFile(served));
        EXPECT_EQ(RunAndClose(), kDoneStatus);
        EXPECT_EQ(rangesSince(before), row.ranges);
        const std::string log = RunLog();
        EXPECT_EQ(log.find(wentOn) != std::string::npos, row.continued) << log;
        EXPECT_TRUE(testsupport::ReadFile(Installed("big.dat")) == bytes);
        EXPECT_EQ(keptNames(), Lines{});
    }
}

}  // namespace
