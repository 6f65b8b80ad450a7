// Whole runs of a release offered to a share of the installs: each install
// takes it when its place in line is below the list's share, and decides
// the same way at every run until the share changes; a share that is no
// integer from 0 to 100 is a list refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PlaceInLine.h"
#include "RunFixture.h"

namespace {

using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";
const char kNoUpdateStatus[] = "1006 text 您的程序已经是最新最新版本，不需要更新!";
const char kRefusedStatus[] = "1006 text 更新失败,更新文件校验错误!";

enum class Outcome { Takes, HeldBack };

class StagedRollout : public testsupport::RunFixture {
protected:
    // Offers 2.0.1.0 with "Rollout=<share>" after its "Ver", or without
    // the key, to an install that records 2.0.0.0.
    void offer(const std::optional<std::string>& share)
    {
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        ServeRelease("2.0.1.0", {file});
        std::string list = ListFor({file}, std::string("2.0.1.0"));
        if (share)
            list.insert(list.find("\r\n", list.find("\r\nVer=") + 2) + 2, "Rollout=" + *share + "\r\n");
        server.Route("/list.ini", httpfixture::Reply::Body(list));
    }
    // The file of this install's place, by the name the program gives it.
    std::string placeFile() const
    {
        char directory[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, directory);
        const std::string path = PlaceInLinePath(CString(directory)).str();
        return config + "/" + path.substr(path.find_last_of("\\/") + 1);
    }
    void placeAt(int place)
    {
        char directory[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, directory);
        WriteFile(placeFile(), "TAVROUpdate place\ndirectory " + std::string(directory) + "\nplace " +
                                   std::to_string(place) + "\nend\n");
    }
    std::string recordedVersion() const
    {
        char version[32] = {};
        GetPrivateProfileStringA("Version", "Ver", "", version, sizeof version, record.c_str());
        return version;
    }
    std::string runLog() const { return ReadFile(temp + "/TAVROUpdate.log"); }
    // One run, and what it asked for.
    std::pair<std::string, Lines> run()
    {
        const size_t before = RequestedPaths().size();
        const std::string status = testsupport::EndStatus(Run());
        const Lines all = RequestedPaths();
        return {status, Lines(all.begin() + static_cast<long>(before), all.end())};
    }
    // A run whose install is held back at `share` from `place`: the run
    // ends as no update needed once the list is read, and says why.
    void expectHeldBack(const std::string& share, int place)
    {
        const auto [status, requested] = run();
        EXPECT_EQ(status, kNoUpdateStatus);
        EXPECT_EQ(requested, (Lines{"/index.asp", "/list.ini"}));
        EXPECT_NE(runLog().find("held back: rollout " + share + " %, this install's place " + std::to_string(place)),
                  std::string::npos)
            << runLog();
        EXPECT_EQ(recordedVersion(), "2.0.0.0");
        EXPECT_FALSE(testsupport::Exists(install + "/a.dll"));
    }
    void expectTaken()
    {
        const auto [status, requested] = run();
        EXPECT_EQ(status, kDoneStatus);
        EXPECT_EQ(requested, (Lines{"/index.asp", "/list.ini", "/files/a.dll"}));
        EXPECT_EQ(recordedVersion(), "2.0.1.0");
        EXPECT_EQ(ReadFile(install + "/a.dll"), file.bytes);
    }

    const ReleaseFile file{"a.dll", std::string(2000, 'a')};
};

TEST_F(StagedRollout, AShareLetsThroughTheInstallsWhosePlaceIsBelowItAtEveryRun)
{
    struct Row {
        const char* share;
        int place;
        Outcome outcome;
    } rows[] = {
        {"0", 0, Outcome::HeldBack},   {"0", 99, Outcome::HeldBack},  {"100", 99, Outcome::Takes},
        {"100", 0, Outcome::Takes},    {"10", 9, Outcome::Takes},     {"10", 10, Outcome::HeldBack},
        {"10", 37, Outcome::HeldBack}, {"50", 49, Outcome::Takes},    {"1", 0, Outcome::Takes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("share ") + row.share + ", place " + std::to_string(row.place));
        std::remove((install + "/a.dll").c_str());
        placeAt(row.place);
        const std::string kept = ReadFile(placeFile());
        offer(std::string(row.share));
        if (row.outcome == Outcome::Takes) {
            expectTaken();
            continue;
        }
        for (int again = 0; again < 2; ++again)
            expectHeldBack(row.share, row.place);
        EXPECT_EQ(ReadFile(placeFile()), kept);
    }
}

TEST_F(StagedRollout, AListWithoutAShareIsForEveryInstallAndDrawsNoPlace)
{
    offer(std::nullopt);
    expectTaken();
    EXPECT_FALSE(testsupport::Exists(placeFile()));
}

TEST_F(StagedRollout, WideningLetsTheHeldBackInstallsThroughAtTheirNextRun)
{
    placeAt(37);
    offer(std::string("10"));
    expectHeldBack("10", 37);
    offer(std::string("37"));
    expectHeldBack("37", 37);
    offer(std::string("38"));
    expectTaken();
}

TEST_F(StagedRollout, AnInstallDrawsItsPlaceAtItsFirstRunAndKeepsIt)
{
    offer(std::string("50"));
    const auto [status, requested] = run();
    const std::string kept = ReadFile(placeFile());
    ASSERT_FALSE(kept.empty()) << "no place was kept";
    const int place = std::stoi(kept.substr(kept.find("\nplace ") + 7));
    EXPECT_EQ(status, place < 50 ? kDoneStatus : kNoUpdateStatus);
    if (place >= 50)
        expectHeldBack("50", place);
    EXPECT_EQ(ReadFile(placeFile()), kept);
}

TEST_F(StagedRollout, AShareThatIsNoIntegerFrom0To100IsAListRefused)
{
    for (const char* share : {"101", "-1", "10.5", "", "ten", "10 %", "0x10"}) {
        SCOPED_TRACE(std::string("Rollout=") + share);
        offer(std::string(share));
        const auto [status, requested] = run();
        EXPECT_EQ(status, kRefusedStatus);
        EXPECT_EQ(requested, (Lines{"/index.asp", "/list.ini"}));
        EXPECT_NE(runLog().find("refusal: RolloutMalformed"), std::string::npos) << runLog();
        EXPECT_EQ(recordedVersion(), "2.0.0.0");
        EXPECT_FALSE(testsupport::Exists(placeFile()));
    }
}

}  // namespace
