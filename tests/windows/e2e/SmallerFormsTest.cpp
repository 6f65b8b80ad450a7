// TAVROUpdate.exe under Wine with a release that offers a changed file in
// smaller forms: the patch against the installed file, else the file
// compressed, each decoded by the decoder built into the program; a form
// that fails in any way ends in the plain file in the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MadeForms.h"
#include "TempDir.h"
#include "UpdaterFixture.h"
#include "httpfixture/Reply.h"
#include "resource.h"
#include "update_list/UpdateList.h"

namespace {

using httpfixture::Reply;
using Lines = std::vector<std::string>;

const char kDoneStatus[] = "程序已经更新完成!(100%)";

std::string sha256Of(const std::string& bytes) { return *update_list::DescribedFile("", bytes).sha256; }

// A form the list names at `path`, listed as `listed` and served as `served`.
struct Form {
    std::string path;
    std::string listed;
    std::string served;
    const std::string* base = nullptr;  // nullptr: the file compressed
};

class SmallerForms : public e2e::UpdaterFixture {
protected:
    // Offers app.dat, of made_forms::NewFile()'s bytes, with `forms`.
    void serve(const std::vector<Form>& forms)
    {
        ReplyVersion(update_list::VersionReply("2.1.0.0", server.Url("/list.ini")));
        update_list::UpdateList list{{}, std::string("2.1.0.0")};
        list.files.push_back(update_list::DescribedFile(server.Url("/files/app.dat"), made_forms::NewFile()));
        for (const Form& form : forms) {
            list.files[0].forms.push_back({server.Url(form.path), form.listed.size(), sha256Of(form.listed),
                                           form.base ? sha256Of(*form.base) : ""});
            server.Route(form.path, Reply::Body(form.served));
        }
        server.Route("/list.ini", Reply::Body(update_list::ListText(list)));
        server.Route("/files/app.dat", Reply::Body(made_forms::NewFile()));
    }
    // The paths asked for after the version reply and the list, since the
    // first `before` requests.
    Lines filesRequestedSince(size_t before) const
    {
        Lines paths;
        const std::vector<httpfixture::RecordedRequest> requests = server.Requests();
        for (size_t i = before + 2; i < requests.size(); ++i)
            paths.push_back(requests[i].path);
        return paths;
    }
};

TEST_F(SmallerForms, TheSmallestUsableFormIsTakenAndAnyFailureEndsInThePlainFile)
{
    const std::string& base = made_forms::OldFile();
    const std::string& file = made_forms::NewFile();
    const std::string patch = made_forms::Make(file, {&base});
    const std::string compressed = made_forms::Make(file, {});
    std::string corrupt = patch;
    corrupt[corrupt.size() / 2] ^= 0x55;
    const std::string tooLong = made_forms::Make(file + "one more line\r\n", {&base});
    const std::string patchPath = "/files/app.dat." + sha256Of(base) + ".patch";
    const Form compressedForm{"/files/app.dat.zst", compressed, compressed};
    struct Row {
        const char* what;
        bool baseInstalled;
        std::vector<Form> forms;
        Lines requested;
        std::string logged;
    } rows[] = {
        {"a patch against the installed file", true, {compressedForm, {patchPath, patch, patch, &base}}, {patchPath},
         "\"app.dat\" made from the patch from the installed file"},
        {"the file compressed when nothing is installed", false, {compressedForm, {patchPath, patch, patch, &base}},
         {"/files/app.dat.zst"}, "\"app.dat\" made from the compressed file"},
        {"a patch that fails its hash", true, {{patchPath, patch, corrupt, &base}}, {patchPath, "/files/app.dat"},
         "is not the one the list names; the file itself is fetched"},
        {"a corrupt patch", true, {{patchPath, corrupt, corrupt, &base}}, {patchPath, "/files/app.dat"},
         "did not make the file (Corrupt); the file itself is fetched"},
        {"a patch whose output is too long", true, {{patchPath, tooLong, tooLong, &base}},
         {patchPath, "/files/app.dat"}, "did not make the file (TooLong); the file itself is fetched"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewInstallation();
        if (row.baseInstalled)
            testsupport::WriteFile(Installed("app.dat"), base);
        serve(row.forms);
        const size_t before = server.Requests().size();
        EXPECT_EQ(RunAndClose(), kDoneStatus);
        EXPECT_EQ(filesRequestedSince(before), row.requested);
        EXPECT_NE(RunLog().find(row.logged), std::string::npos) << RunLog();
        EXPECT_TRUE(testsupport::ReadFile(Installed("app.dat")) == file);
        EXPECT_EQ(RecordedVersion(), "2.1.0.0");
    }
}

}  // namespace
