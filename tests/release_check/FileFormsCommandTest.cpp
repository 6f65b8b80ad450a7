// Forms made by zstd's own command, as a publisher makes them by hand
// (`zstd -19`, `zstd -19 --patch-from=OLD NEW --long=N`): the client
// takes what that command writes, with its windows and flags, and
// refuses its frames whose window passes the limit.
#include "FileForms.h"
#include "MadeForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace made_forms;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Name(FormResult result) { return FormResultName(result); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct CommandCase {
    const char* name;
    const char* options;  // after `zstd -qq -f`, before the input; BASE stands for the base's path
    bool fromStandardInput;  // the command then knows no size, and declares none
    bool patch;
    FormResult expected;
};

const CommandCase kCommandCases[] = {
    {"compressed", "-19", false, false, FormResult::Ok},
    {"compressed_long", "-19 --long=27", false, false, FormResult::Ok},
    {"compressed_from_a_pipe", "-19", true, false, FormResult::Ok},
    {"patch", "-19 --patch-from=BASE", false, true, FormResult::Ok},
    {"patch_long", "-19 --patch-from=BASE --long=27", false, true, FormResult::Ok},
    {"patch_declaring_no_size", "-19 --no-content-size --patch-from=BASE", false, true, FormResult::Ok},
    {"patch_without_checksum", "-19 --no-check --patch-from=BASE", false, true, FormResult::Ok},
    // A window of 2^30 bytes, which the command keeps only while it knows
    // no size to shrink it to.
    {"compressed_with_a_window_past_the_limit", "-3 --long=30", true, false, FormResult::WindowTooLarge},
};

class CommandTable : public testing::TestWithParam<CommandCase> {};

}  // namespace

TEST_P(CommandTable, MakesAFormTheClientTakesOrRefuses)
{
    const CommandCase& row = GetParam();
    TempDir dir;
    const std::string base = dir / "file.old";
    const std::string file = dir / "file";
    const std::string form = dir / "file.form";
    const std::string output = dir / "file.new";
    WriteFile(base, OldFile());
    WriteFile(file, NewFile());

    std::string options = row.options;
    const size_t at = options.find("BASE");
    if (at != std::string::npos)
        options.replace(at, 4, Quoted(base));
    const std::string command = std::string(TAVRO_ZSTD_COMMAND) + " -qq -f " + options +
                                (row.fromStandardInput ? " -c <" + Quoted(file) + " >" : " " + Quoted(file) + " -o ") +
                                Quoted(form);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    if (row.patch) {
        EXPECT_LT(ReadFile(form).size(), NewFile().size() / 50);
    }

    const FormResult result = row.patch ? ApplyPatch(form.c_str(), base.c_str(), DigestOf(NewFile()), output.c_str())
                                        : DecompressFile(form.c_str(), DigestOf(NewFile()), output.c_str());
    EXPECT_EQ(Name(result), Name(row.expected));
    if (row.expected == FormResult::Ok) {
        EXPECT_TRUE(ReadFile(output) == NewFile());
    } else {
        EXPECT_FALSE(Exists(output));
    }
}

INSTANTIATE_TEST_SUITE_P(Command, CommandTable, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// The command's patch for one base, against another, is never the file.
TEST(CommandForms, APatchAgainstAnotherBaseFails)
{
    TempDir dir;
    const std::string base = dir / "file.old";
    const std::string file = dir / "file";
    const std::string form = dir / "file.form";
    const std::string output = dir / "file.new";
    WriteFile(base, OldFile());
    WriteFile(file, NewFile());
    const std::string command = std::string(TAVRO_ZSTD_COMMAND) + " -qq -f -19 --patch-from=" + Quoted(base) + " " +
                                Quoted(file) + " -o " + Quoted(form);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    WriteFile(base, StrangerFile());
    EXPECT_EQ(Name(ApplyPatch(form.c_str(), base.c_str(), DigestOf(NewFile()), output.c_str())), "Corrupt");
    EXPECT_FALSE(Exists(output));
}
