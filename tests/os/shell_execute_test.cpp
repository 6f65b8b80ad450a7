/*
 * Starts small shell scripts through ShellExecuteA in temporary directories and checks both the
 * returned code and what the script leaves on disk. WriteScript makes the script, the call starts
 * it, and WaitForFile polls for its output, because the script may still be running when the call
 * returns. The failure test runs a table of calls that must each give a particular error code.
 */
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "win32_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>

using testsupport::ScopedEnvironment;
using testsupport::ScopedCurrentDirectory;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

INT_PTR Code(HINSTANCE result)
{
    // ShellExecute returns its code dressed as a handle: above 32 means success, up to 32 is an
    // error code.
    return reinterpret_cast<INT_PTR>(result);
}

// The started program runs on its own; wait, within a generous bound, for
// the file it writes. The bound only ends a test that already failed.
bool WaitForFile(const std::string& path)
{
    // 3000 tries 10 ms apart make a bound of about 30 seconds.
    for (int attempt = 0; attempt < 3000; ++attempt) {
        if (fs::exists(path) && !ReadFile(path).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Like a downloaded file: no execute bit.
void WriteScript(const std::string& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0644);
}

TEST(ShellExecute, RunsADownloadedScriptInTheGivenDirectory)
{
    TempDir dir;
    fs::create_directory(dir / "work");
    const std::string script = dir / "TAVROSetUp.exe";
    // The output is renamed only when both lines are in it, so WaitForFile cannot catch it half
    // written. Its name is relative, so it shows up in whichever directory the script was started
    // in.
    WriteScript(script, "pwd > started.tmp\necho \"$1|$2\" >> started.tmp\nmv started.tmp started.txt\n");

    const HINSTANCE result =
        ShellExecuteA(nullptr, "open", script.c_str(), "one \"two words\"", (dir / "work").c_str(), SW_SHOWNORMAL);

    ASSERT_GT(Code(result), 32);
    ASSERT_TRUE(WaitForFile(dir / "work/started.txt"));
    // The quoted pair must arrive as a single $2 without its quotes, which gives "one|two words".
    EXPECT_EQ(ReadFile(dir / "work/started.txt"), fs::canonical(dir / "work").string() + "\none|two words\n");
    struct stat status {};
    ASSERT_EQ(::stat(script.c_str(), &status), 0);
    // WriteScript left the mode at 0644, so the execute bit can only come from the call.
    EXPECT_TRUE(status.st_mode & S_IXUSR);
}

// As the updater does at its end: the bare name, from the current directory.
TEST(ShellExecute, FindsABareNameInTheCurrentDirectory)
{
    TempDir dir;
    WriteScript(dir / "TAVROSetUp.exe", "echo started > started.tmp\nmv started.tmp started.txt\n");
    // Declared after dir and so destroyed first: the process leaves the temporary directory before
    // dir is destroyed.
    ScopedCurrentDirectory restore;
    fs::current_path(dir.path());

    const HINSTANCE result = ShellExecuteA(nullptr, "open", "TAVROSetUp.exe", nullptr, nullptr, SW_SHOWNORMAL);

    ASSERT_GT(Code(result), 32);
    EXPECT_TRUE(WaitForFile(dir / "started.txt"));
}

TEST(ShellExecute, FailuresReturnAWindowsCode)
{
    TempDir dir;
    WriteFile(dir / "readme.txt", "not a program");
    // This script exists, so the rows that use it fail for their directory or verb and not for a
    // missing file.
    WriteScript(dir / "setup", "exit 0\n");
    // No xdg-open to hand the text file to.
    ScopedEnvironment path("PATH", dir.path().string());
    const std::string missing = dir / "missing.exe";
    const std::string readme = dir / "readme.txt";
    const std::string setup = dir / "setup";
    const std::string noDirectory = dir / "no-such-dir";

    const struct {
        const char* name;
        const char* verb;
        const char* file;
        const char* directory;
        INT_PTR expected;
    } rows[] = {
        {"missing file", "open", missing.c_str(), nullptr, SE_ERR_FNF},
        {"NULL file", "open", nullptr, nullptr, SE_ERR_FNF},
        {"missing working directory", "open", setup.c_str(), noDirectory.c_str(), SE_ERR_PNF},
        {"verb other than open", "print", setup.c_str(), nullptr, SE_ERR_NOASSOC},
        {"document without xdg-open", nullptr, readme.c_str(), nullptr, SE_ERR_NOASSOC},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Code(ShellExecuteA(nullptr, row.verb, row.file, nullptr, row.directory, SW_SHOWNORMAL)),
                  row.expected);
    }
}

}  // namespace
