// TAVROUpdate.exe under Wine with a release offered to a share of the
// installs: an install takes it when its place in line, drawn at its first
// such run and kept beside the record, is below the list's share, decides
// the same way at its next run, and takes it once the share is widened
// past its place; a share that is no integer from 0 to 100 is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ReleaseRoutes.h"
#include "UpdaterFixture.h"

namespace {

const char kDoneStatus[] = "程序已经更新完成!(100%)";
const char kNoUpdateStatus[] = "您的程序已经是最新最新版本，不需要更新!";
const char kRefusedStatus[] = "更新失败,更新文件校验错误!";

std::string releaseDirectory() { return e2e::WindowsPath(TAVRO_E2E_RELEASE_DIR); }

class StagedRollout : public e2e::UpdaterFixture {
protected:
    // Offers the test release as 2.1.0.0 to `percent` of the installs, as
    // the release server publishes it.
    release_server::Release offer(unsigned percent)
    {
        release_server::Release release =
            release_server::LoadRelease(releaseDirectory(), "2.1.0.0", server.Url(""));
        release.rollout = percent;
        release_server::ServeRelease(server, release, {});
        return release;
    }
    // The file of this install's place beside the record; empty before
    // the install has one.
    std::string placeFile() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(BesideTheRecord("TAVROUpdate.ini")).parent_path()))
            if (entry.path().filename().string().rfind("TAVROUpdate.place-", 0) == 0)
                return entry.path().string();
        return "";
    }
    // Puts this install, which has a place already, at `place`.
    void moveTo(int place)
    {
        const std::string kept = testsupport::ReadFile(placeFile());
        const size_t at = kept.find("\nplace ") + 7;
        testsupport::WriteFile(placeFile(), kept.substr(0, at) + std::to_string(place) + "\nend\n");
    }
    void expectHeldBack(unsigned percent, int place)
    {
        EXPECT_EQ(RunAndClose(), kNoUpdateStatus);
        const std::string line =
            "held back: rollout " + std::to_string(percent) + " %, this install's place " + std::to_string(place);
        EXPECT_NE(RunLog().find(line), std::string::npos) << RunLog();
        EXPECT_EQ(RecordedVersion(), "2.0.0.0");
        EXPECT_FALSE(testsupport::Exists(Installed("TAVROPlayer.dat")));
    }
    void expectTaken()
    {
        EXPECT_EQ(RunAndClose(), kDoneStatus);
        EXPECT_EQ(RecordedVersion(), "2.1.0.0");
        EXPECT_TRUE(WaitForInstalled("TAVROSetUp.ran"));
    }
};

TEST_F(StagedRollout, AShareLetsThroughTheInstallsWhosePlaceIsBelowItAndWideningTheRest)
{
    struct Row {
        unsigned percent;
        int place;
        std::optional<unsigned> widenedTo;  // for an install held back
    } rows[] = {
        {100, 99, std::nullopt}, {10, 9, std::nullopt}, {10, 10, 11u}, {10, 37, 50u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("share " + std::to_string(row.percent) + ", place " + std::to_string(row.place));
        NewInstallation();
        // A share of 0 holds back every install, whatever the place it
        // draws at this first run.
        offer(0);
        EXPECT_EQ(RunAndClose(), kNoUpdateStatus);
        ASSERT_NE(placeFile(), "") << "no place was kept beside the record";
        moveTo(row.place);

        offer(row.percent);
        if (!row.widenedTo) {
            expectTaken();
            continue;
        }
        expectHeldBack(row.percent, row.place);
        expectHeldBack(row.percent, row.place);
        offer(*row.widenedTo);
        expectTaken();
    }
}

TEST_F(StagedRollout, AShareThatIsNoIntegerFrom0To100IsAListRefused)
{
    for (const char* share : {"101", "ten", ""}) {
        SCOPED_TRACE(std::string("Rollout=") + share);
        NewInstallation();
        const release_server::Release release = offer(50);
        std::string list = release_server::ListTextAt(release_server::ReleaseList(release), {}, 0);
        list.replace(list.find("Rollout=50"), 10, std::string("Rollout=") + share);
        server.Route(release_server::ListPath(release), httpfixture::Reply::Body(list));
        EXPECT_EQ(RunAndClose(), kRefusedStatus);
        EXPECT_NE(RunLog().find("refusal: RolloutMalformed"), std::string::npos) << RunLog();
        EXPECT_EQ(RecordedVersion(), "2.0.0.0");
        EXPECT_EQ(placeFile(), "");
    }
}

}  // namespace
