// The fetch step for one planned entry, against a real server: the form
// the plan chose, checked as it arrives, and whenever it fails in any way
// the file itself, in the same call; a file that is not the listed one is
// refused and nothing is staged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DownloadPlan.h"
#include "EntryFetch.h"
#include "MadeForms.h"
#include "TempDir.h"
#include "httpfixture/Reply.h"
#include "httpfixture/Server.h"

namespace {

using httpfixture::Reply;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

// Three keys of entry 1 naming `bytes` at `url`: the file's ("f1", "s1",
// "h1") or a form's ("z1", "zs1", "zh1"; "p1.B", "ps1.B", "ph1.B").
std::string keysOf(const std::string& urlKey, const std::string& sizeKey, const std::string& hashKey,
                   const std::string& url, const std::string& bytes)
{
    const FileDigest digest = made_forms::DigestOf(bytes);
    // The size and hash come from `bytes`, not from what the server sends for `url`, so a row can
    // list one file and serve another.
    return urlKey + "=" + url + "\r\n" + sizeKey + "=" + std::to_string(digest.size) + "\r\n" + hashKey + "=" +
           Sha256Text(digest.sha256) + "\r\n";
}

// The list offers all three forms in each row; the installed file and the server's replies decide
// which one ends up staged. The recorded requests show the choice and the fallback, the staging
// directory shows the result.
TEST(EntryFetch, TheChosenFormElseTheFileItselfIsStagedCheckedAsItArrives)
{
    const std::string& oldFile = made_forms::OldFile();
    const std::string& newFile = made_forms::NewFile();
    const std::string compressed = made_forms::Make(newFile, {});
    const std::string patch = made_forms::Make(newFile, {&oldFile});
    // The patch keys end in the hash of the file the patch was made from, which ties the patch to
    // that one installed file.
    const std::string base = Sha256Text(made_forms::DigestOf(oldFile).sha256);
    struct Row {
        const char* what;
        bool installedOld;  // the patch's base is installed
        Reply compressedReply;
        Reply fileReply;
        // Paths in the order they were asked for, so {"/z", "/f"} also shows that the compressed
        // form was tried first. In the last row the file has the right length but other bytes, so
        // only its hash can give it away.
        Lines requested;
        Refusal refusal;  // None: staged
    } rows[] = {
        {"the patch from the installed file", true, Reply::Body(compressed), Reply::Body(newFile), {"/p"},
         Refusal::None},
        {"the file compressed", false, Reply::Body(compressed), Reply::Body(newFile), {"/z"}, Refusal::None},
        {"a compressed file that does not arrive", false, Reply::Body("", 404), Reply::Body(newFile), {"/z", "/f"},
         Refusal::None},
        {"a compressed file that is not the listed one", false, Reply::Body(patch), Reply::Body(newFile),
         {"/z", "/f"}, Refusal::None},
        {"then a file that is not the listed one", false, Reply::Body("", 404),
         Reply::Body(std::string(newFile.size(), 'x')), {"/z", "/f"}, Refusal::FileHashMismatch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        httpfixture::Server server;
        // The patch is served in every row, so when "/p" is not among the requests the plan did
        // not choose it; it was there to be had.
        server.Route("/p", Reply::Body(patch));
        server.Route("/z", row.compressedReply);
        // The URL's last part matters: no other key of the list gives the file's name, and the
        // result is looked for as staging/app.dat.
        server.Route("/f/app.dat", row.fileReply);
        testsupport::TempDir install, work;
        if (row.installedOld)
            WriteFile(install / "app.dat", oldFile);
        // The URLs hold the server's own address, so the list can only be written once this row's
        // server exists.
        const ReleaseList released = ReadReleaseList(
            "[Version]\r\nMaxF=1\r\n" + keysOf("f1", "s1", "h1", server.Url("/f/app.dat"), newFile) +
            keysOf("z1", "zs1", "zh1", server.Url("/z"), compressed) +
            keysOf("p1." + base, "ps1." + base, "ph1." + base, server.Url("/p"), patch));
        std::vector<ExpectedFile> expected{CheckEntry(released.entries.at(0).values, "").expected};
        InstalledFiles installed(install.path().string().c_str());
        const DownloadPlan plan = PlanDownload(released, expected, installed);
        ASSERT_EQ(plan.entries.size(), 1u);
        const std::string workDirectory = work.path().string() + "/";
        std::filesystem::create_directory(work / "staging");
        RunLog log;
        const std::string staging = workDirectory + "staging/";
        EntryFetch fetch(log, nullptr, {install.path().string().c_str(), workDirectory.c_str(), staging.c_str()});
        const Fetched fetched = fetch.Stage(plan.entries[0]);
        Lines requested;
        for (const httpfixture::RecordedRequest& request : server.Requests())
            requested.push_back(request.path == "/f/app.dat" ? "/f" : request.path);
        EXPECT_EQ(requested, row.requested);
        EXPECT_EQ(fetched.refusal, row.refusal);
        // A fallback that worked counts as arrived: the 404 for "/z" in the third row leaves no
        // trace in the result.
        EXPECT_EQ(fetched.arrived, row.refusal == Refusal::None);
        if (row.refusal == Refusal::None) {
            EXPECT_EQ(ReadFile(work / "staging/app.dat"), newFile);
            EXPECT_EQ(fetched.digest, made_forms::DigestOf(newFile));
        } else {
            EXPECT_FALSE(Exists(work / "staging/app.dat"));
        }
        // The form's own download must be gone in every row, whether it was used, refused or never
        // came.
        EXPECT_FALSE(Exists(work / "form"));
    }
}

}  // namespace
