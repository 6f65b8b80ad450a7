// Whole runs of a release whose list offers bundles: a client with none
// of the files, or with the version a bundle starts from, fetches its
// files in that one transfer, each part checked and turned into its file;
// what a bundle cannot bring, or brings wrong, is fetched by itself in the
// same run. The progress bar moves with the bundle's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "MadeForms.h"
#include "RunFixture.h"
#include "httpfixture/Reply.h"
#include "update_list/UpdateList.h"

namespace {

namespace fs = std::filesystem;
using httpfixture::Reply;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";

std::string hexOf(const std::string& bytes) { return *update_list::DescribedFile("", bytes).sha256; }

// The release: app.dll offered as a patch from its last version, help.txt
// compressed, note.txt, which does not compress, as it is.
struct Release {
    const std::string app = made_forms::NewFile();
    const std::string appPatch = made_forms::Make(made_forms::NewFile(), {&made_forms::OldFile()});
    const std::string help = std::string(200000, 'h') + "end of help";
    const std::string helpCompressed = made_forms::Make(help, {});
    const std::string note = made_forms::Noise(50000, 7);
    const std::string base = hexOf(made_forms::OldFile());
    const std::string patchPath = "/files/app.dll." + base + ".patch";
};

class Bundles : public testsupport::RunFixture {
protected:
    // Serves the release, its forms, and the two bundles the list offers:
    // /fresh for a client with none of the files, /from for one at
    // 2.0.0.9. `fromServed` is what /from sends; its keys name `fromListed`.
    void serve(const std::string& fromListed, const std::string& fromServed, std::chrono::milliseconds gap = {})
    {
        ServeRelease("2.0.1.0", {{"app.dll", r.app}, {"help.txt", r.help}, {"note.txt", r.note}});
        update_list::UpdateList list{{}, std::string("2.0.1.0")};
        for (const auto& [name, bytes] : {std::pair{"app.dll", r.app}, {"help.txt", r.help}, {"note.txt", r.note}})
            list.files.push_back(update_list::DescribedFile(server.Url(std::string("/files/") + name), bytes));
        list.files[0].forms.push_back({server.Url(r.patchPath), r.appPatch.size(), hexOf(r.appPatch), r.base});
        list.files[1].forms.push_back(
            {server.Url("/files/help.txt.zst"), r.helpCompressed.size(), hexOf(r.helpCompressed), ""});
        const std::string fresh = r.app + r.helpCompressed + r.note;
        list.bundles.push_back({server.Url("/fresh"), fresh.size(), hexOf(fresh), std::nullopt, {"1", "2z", "3"}});
        list.bundles.push_back({server.Url("/from"), fromListed.size(), hexOf(fromListed), std::string("2.0.0.9"),
                                {"1p" + r.base, "2z", "3"}});
        server.Route(r.patchPath, Reply::Body(r.appPatch));
        server.Route("/files/help.txt.zst", Reply::Body(r.helpCompressed));
        server.Route("/fresh", Reply::Body(fresh));
        std::vector<std::string> pieces;
        for (size_t at = 0; at < fromServed.size(); at += fromServed.size() / 8 + 1)
            pieces.push_back(fromServed.substr(at, fromServed.size() / 8 + 1));
        server.Route("/from", gap.count() > 0 ? Reply::Chunked(pieces, gap) : Reply::Body(fromServed));
        server.Route("/list.ini", Reply::Body(update_list::ListText(list)));
    }
    std::string fromBundle() const { return r.appPatch + r.helpCompressed + r.note; }
    Lines filesRequestedSince(size_t before) const
    {
        const Lines all = RequestedPaths();
        return Lines(all.begin() + static_cast<long>(std::min(before + 2, all.size())), all.end());
    }
    std::string log() const { return ReadFile(temp + "/TAVROUpdate.log"); }

    const Release r;
};

TEST_F(Bundles, TheInstallsBundleBringsItsFilesAndWhatItCannotComesByItself)
{
    std::string corrupt = fromBundle();
    corrupt[corrupt.size() / 2] ^= 0x55;
    // The bundle as its list names it, but its patch not the list's.
    std::string wrongPatch = fromBundle();
    wrongPatch[r.appPatch.size() / 2] ^= 0x55;
    struct Row {
        const char* what;
        const char* version;
        std::string installedApp;  // empty: nothing installed
        std::string listed, served;
        Lines requested;  // after the list
        std::string logged;
    } rows[] = {
        {"nothing installed: the bundle for none of the files", "2.0.0.0", "", fromBundle(), fromBundle(), {"/fresh"},
         "decision: \"note.txt\" staged from the bundle"},
        {"the installed version's bundle, its patch from the installed file", "2.0.0.9", made_forms::OldFile(),
         fromBundle(), fromBundle(), {"/from"}, "decision: \"app.dll\" staged from the bundle"},
        {"a patch for another file than the installed one: that file by itself", "2.0.0.9",
         made_forms::StrangerFile(), fromBundle(), fromBundle(), {"/from", "/files/app.dll"},
         "the patch from the installed file for \"app.dll\" in the bundle is not for the installed file; the file is "
         "fetched by itself"},
        {"a bundle that fails its hash: each file by itself", "2.0.0.9", made_forms::OldFile(), fromBundle(), corrupt,
         {"/from", r.patchPath, "/files/help.txt.zst", "/files/note.txt"},
         "the bundle is not the one the list names; its files are fetched one by one"},
        {"a part that fails its hash: that file by itself", "2.0.0.9", made_forms::OldFile(), wrongPatch, wrongPatch,
         {"/from", r.patchPath},
         "the patch from the installed file for \"app.dll\" in the bundle is not the one the list names"},
        {"another version: no bundle", "2.0.0.8", made_forms::OldFile(), fromBundle(), fromBundle(),
         {r.patchPath, "/files/help.txt.zst", "/files/note.txt"}, "made from the patch from the installed file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(record, std::string("[Version]\r\nVer=") + row.version + "\r\n");
        for (const char* name : {"app.dll", "help.txt", "note.txt"})
            fs::remove(install + "/" + name);
        if (!row.installedApp.empty())
            WriteFile(install + "/app.dll", row.installedApp);
        serve(row.listed, row.served);
        const size_t before = RequestedPaths().size();
        const testsupport::RunOutcome run = Run();
        EXPECT_EQ(testsupport::EndStatus(run), kDoneStatus);
        EXPECT_EQ(filesRequestedSince(before), row.requested);
        EXPECT_NE(log().find(row.logged), std::string::npos) << log();
        EXPECT_TRUE(ReadFile(install + "/app.dll") == r.app);
        EXPECT_EQ(ReadFile(install + "/help.txt"), r.help);
        EXPECT_EQ(ReadFile(install + "/note.txt"), r.note);
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, Lines{"TAVROUpdate.log"});
    }
}

// On a slow link the bar moves from 70 towards 100 while the bundle
// arrives, then shows 70 and 100 around each file staged from it.
TEST_F(Bundles, TheProgressBarMovesWithTheBundlesBytes)
{
    WriteFile(record, "[Version]\r\nVer=2.0.0.9\r\n");
    WriteFile(install + "/app.dll", made_forms::OldFile());
    serve(fromBundle(), fromBundle(), std::chrono::milliseconds(40));
    const testsupport::RunOutcome run = Run();
    ASSERT_EQ(testsupport::EndStatus(run), kDoneStatus);
    Lines positions;
    for (const std::string& change : run.workerChanges)
        if (change.rfind("1002 pos ", 0) == 0)
            positions.push_back(change.substr(9));
    // From the bundle's start on; the bar's range ends at 99, where 100
    // shows.
    const auto start = std::find(positions.begin(), positions.end(), "70");
    ASSERT_NE(start, positions.end());
    const Lines afterList(start, positions.end());
    const Lines files = {"70", "99", "70", "99", "70", "99"};
    ASSERT_GT(afterList.size(), files.size() + 3) << testing::PrintToString(afterList);
    const Lines during(afterList.begin(), afterList.end() - static_cast<long>(files.size()));
    EXPECT_EQ(Lines(afterList.end() - static_cast<long>(files.size()), afterList.end()), files);
    EXPECT_EQ(during.front(), "70");
    EXPECT_EQ(during.back(), "99");
    EXPECT_GE(during.size(), 5u) << "several positions between 70 and 100";
    for (size_t i = 1; i < during.size(); ++i)
        EXPECT_LT(std::stoi(during[i - 1]), std::stoi(during[i])) << testing::PrintToString(during);
}

}  // namespace
