// The stage step: a form that arrived, made into the entry's file in the
// staging directory only when it gives the entry's size and hash, and gone
// whatever came of it.
#include <gtest/gtest.h>

#include <string>

#include "EntryStage.h"
#include "MadeForms.h"
#include "TempDir.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(EntryStage, AFormBecomesTheStagedFileOnlyWhenItGivesTheEntrysBytes)
{
    const std::string& oldFile = made_forms::OldFile();
    const std::string& newFile = made_forms::NewFile();
    struct Row {
        const char* what;
        std::string form;
        bool patch;
        const std::string* base;  // the installed file a patch is applied to
        bool staged;
    } rows[] = {
        {"the file compressed", made_forms::Make(newFile, {}), false, nullptr, true},
        {"a patch from the installed file", made_forms::Make(newFile, {&oldFile}), true, &oldFile, true},
        {"a patch applied to another file", made_forms::Make(newFile, {&oldFile}), true,
         &made_forms::StrangerFile(), false},
        {"a form of another file", made_forms::Make(oldFile, {}), false, nullptr, false},
        {"bytes that are no form", "not a zstd frame", false, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir directory;
        const std::string formPath = directory / "form";
        const std::string basePath = directory / "installed.dat";
        const std::string stagedPath = directory / "app.dat";
        WriteFile(formPath, row.form);
        if (row.base != nullptr)
            WriteFile(basePath, *row.base);
        OfferedForm form{};
        if (row.patch)
            form.base = made_forms::DigestOf(oldFile).sha256;
        const FormResult result = StageForm(form, formPath.c_str(), basePath.c_str(),
                                            made_forms::DigestOf(newFile), stagedPath.c_str());
        EXPECT_EQ(result == FormResult::Ok, row.staged) << FormResultName(result);
        EXPECT_EQ(Exists(stagedPath), row.staged);
        if (row.staged) {
            EXPECT_EQ(ReadFile(stagedPath), newFile);
        }
        EXPECT_FALSE(Exists(formPath));
    }
}

}  // namespace
