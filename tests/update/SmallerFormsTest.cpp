// Whole runs of a release that offers a changed file in smaller forms: a
// patch against the installed file when the list has one for it, else the
// file compressed. Whatever goes wrong with a form ends in the plain file,
// fetched in the same run, and nothing made from the form is installed.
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

const std::string& oldFile() { return made_forms::OldFile(); }
const std::string& newFile() { return made_forms::NewFile(); }

std::string patchFrom(const std::string& base, const std::string& file)
{
    return made_forms::Make(file, {&base});
}

// A form the list names at `path`, served as `served`, listed with the
// size and hash of `listed` (the same bytes, unless the row says not).
struct Form {
    std::string path;
    std::string listed;
    std::string served;
    const std::string* base = nullptr;  // nullptr: the file compressed
};

Lines positionsOf(const testsupport::RunOutcome& run)
{
    Lines positions;
    std::copy_if(run.workerChanges.begin(), run.workerChanges.end(), std::back_inserter(positions),
                 [](const std::string& change) { return change.find(" pos ") != std::string::npos; });
    return positions;
}

class SmallerForms : public testsupport::RunFixture {
protected:
    // Offers app.dat, of newFile()'s bytes, with `forms`.
    void serve(const std::vector<Form>& forms)
    {
        ServeRelease("2.0.1.0", {{"app.dat", newFile()}});
        update_list::UpdateList list{{}, std::string("2.0.1.0")};
        list.files.push_back(update_list::DescribedFile(server.Url("/files/app.dat"), newFile()));
        for (const Form& form : forms) {
            const update_list::ListedFile described = update_list::DescribedFile("", form.listed);
            list.files[0].forms.push_back({server.Url(form.path), *described.size, *described.sha256,
                                           form.base ? *update_list::DescribedFile("", *form.base).sha256 : ""});
            server.Route(form.path, Reply::Body(form.served));
        }
        server.Route("/list.ini", Reply::Body(update_list::ListText(list)));
    }
    // The paths asked for since the first `before` requests, less the
    // version reply and the list.
    Lines filesRequestedSince(size_t before) const
    {
        const Lines all = RequestedPaths();
        return Lines(all.begin() + static_cast<long>(std::min(before + 2, all.size())), all.end());
    }
    std::string log() const { return ReadFile(temp + "/TAVROUpdate.log"); }
};

TEST_F(SmallerForms, TheSmallestUsableFormIsTakenAndAnyFailureEndsInThePlainFile)
{
    const std::string patch = patchFrom(oldFile(), newFile());
    const std::string compressed = made_forms::Make(newFile(), {});
    std::string corrupt = patch;
    corrupt[corrupt.size() / 2] ^= 0x55;
    const std::string base = oldFile();
    const std::string stranger = made_forms::StrangerFile();
    // An installed file like the base but for bytes the patch copies from it.
    std::string nearlyBase = base;
    std::fill(nearlyBase.begin() + 300 * 1024, nearlyBase.begin() + 310 * 1024, 'o');
    const std::string nearlyBasePatchPath =
        "/files/app.dat." + *update_list::DescribedFile("", nearlyBase).sha256 + ".patch";
    const std::string patchPath = "/files/app.dat." + *update_list::DescribedFile("", base).sha256 + ".patch";
    const Form compressedForm{"/files/app.dat.zst", compressed, compressed};
    const auto patchServed = [&](const std::string& listed, const std::string& served) {
        return Form{patchPath, listed, served, &base};
    };
    const std::string tooLong = patchFrom(oldFile(), newFile() + "one more line\r\n");
    struct Row {
        const char* what;
        std::string installed;  // empty: none
        std::vector<Form> forms;
        Lines requested;  // after the list
        std::string logged;  // a line of the log, when a form was asked for
    } rows[] = {
        {"a patch against the installed file", base, {compressedForm, patchServed(patch, patch)}, {patchPath},
         "\"app.dat\" made from the patch from the installed file, " + std::to_string(patch.size())},
        {"the file compressed when no patch is for the installed file", stranger,
         {compressedForm, patchServed(patch, patch)}, {"/files/app.dat.zst"},
         "\"app.dat\" made from the compressed file, " + std::to_string(compressed.size())},
        {"the file compressed when nothing is installed", "", {compressedForm, patchServed(patch, patch)},
         {"/files/app.dat.zst"}, "made from the compressed file"},
        {"the plain file when the only patch is for another base", stranger, {patchServed(patch, patch)},
         {"/files/app.dat"}, ""},
        {"a patch made against another base than it names", nearlyBase,
         {{nearlyBasePatchPath, patch, patch, &nearlyBase}}, {nearlyBasePatchPath, "/files/app.dat"},
         "the patch from the installed file for \"app.dat\" did not make the file"},
        {"a patch that fails its hash", base, {patchServed(patch, corrupt)}, {patchPath, "/files/app.dat"},
         "the patch from the installed file for \"app.dat\" is not the one the list names; the file itself is fetched"},
        {"a patch whose output is too long", base, {patchServed(tooLong, tooLong)}, {patchPath, "/files/app.dat"},
         "did not make the file (TooLong); the file itself is fetched"},
        {"a corrupt patch", base, {patchServed(corrupt, corrupt)}, {patchPath, "/files/app.dat"},
         "did not make the file (Corrupt); the file itself is fetched"},
        {"a corrupt file compressed", "", {{"/files/app.dat.zst", "not zstd", "not zstd"}},
         {"/files/app.dat.zst", "/files/app.dat"}, "did not make the file (Corrupt)"},
    };

    // What the dialog shows for a file fetched plain.
    WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
    serve({});
    const Lines plainPositions = positionsOf(Run());
    ASSERT_FALSE(plainPositions.empty());

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        fs::remove(install + "/app.dat");
        if (!row.installed.empty())
            WriteFile(install + "/app.dat", row.installed);
        serve(row.forms);
        const size_t before = RequestedPaths().size();
        const testsupport::RunOutcome run = Run();
        EXPECT_EQ(testsupport::EndStatus(run), kDoneStatus);
        EXPECT_EQ(filesRequestedSince(before), row.requested);
        if (row.requested == Lines{"/files/app.dat"})
            EXPECT_EQ(log().find(" made from "), std::string::npos) << log();
        else
            EXPECT_NE(log().find(row.logged), std::string::npos) << log();
        EXPECT_TRUE(ReadFile(install + "/app.dat") == newFile());
        EXPECT_EQ(positionsOf(run), plainPositions);
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, Lines{"TAVROUpdate.log"});
    }
}

}  // namespace
