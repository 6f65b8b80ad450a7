// Reading a release directory: which files it publishes, and which it
// refuses before anything is served.
#include "Release.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace release_server;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Its 21 bytes count towards the URL length limit tested below, so the longest name allowed is
// computed from it.
const char kBase[] = "http://127.0.0.1:8089";

// The message LoadRelease throws for `directory`, or "" when it loads.
std::string RefusalOf(const std::string& directory)
{
    // Only std::runtime_error becomes a message; another exception type escapes and fails the
    // calling test.
    try {
        LoadRelease(directory, "2.0.1.0", kBase);
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

}  // namespace

TEST(LoadRelease, TakesTheRegularFilesDirectlyInsideInByteOrder)
{
    // The names are written out of order. Byte order puts capitals first (T, Z, p, r), where an
    // order ignoring case would start with player.dll.
    TempDir release;
    for (const char* name : {"readme.txt", "Zeta.bin", "player.dll", "TAVROSetUp.exe"})
        WriteFile(release / name, name);

    // The base URL ends in a slash here, which must be dropped or the URLs below would hold two in
    // a row.
    const Release loaded = LoadRelease(release.path().string(), "2.0.1.0", "http://update.example/");

    EXPECT_EQ(loaded.fileNames, (std::vector<std::string>{"TAVROSetUp.exe", "Zeta.bin", "player.dll", "readme.txt"}));
    EXPECT_EQ(loaded.baseUrl, "http://update.example");
    EXPECT_EQ(FileUrl(loaded, "player.dll"), "http://update.example/update/2.0.1.0/files/player.dll");
    EXPECT_EQ(ListUrl(loaded), "http://update.example/update/2.0.1.0/list.ini");
}

TEST(LoadRelease, RefusesAReleaseThatClientsCouldNotInstallAsPublished)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> named;  // each must appear in the message
        // Defaulted so that rows without folders can leave it out.
        std::vector<std::string> folders = {};
    };
    // A name whose URL is exactly as long as a client reads.
    const std::string longest(259 - std::string(kBase).size() - std::string("/update/2.0.1.0/files/").size(), 'n');
    // `longest` is 259 - 21 - 22 = 216 bytes, so one more byte makes a URL of 260.
    const std::vector<Case> cases = {
        {{}, {"holds no files"}},
        {{"ok.txt", "bad name.txt", "CON.log"}, {"bad name.txt: may use only", "CON.log: is a device name"}},
        {{"Player.dll", "player.dll"}, {"player.dll: differs from Player.dll only in letter case"}},
        {{longest + "x"}, {longest + "x: makes a URL longer than the 259 bytes"}},
        {{"ok.txt", "docs/inner.txt", "bad name.txt"},
         {"bad name.txt: may use only", "docs/: is a folder; clients get only the files directly in the release folder"},
         {"docs"}},
        {{}, {"empty/: is a folder"}, {"empty"}},
    };
    for (const Case& c : cases) {
        TempDir release;
        for (const std::string& name : c.folders)
            std::filesystem::create_directory(release / name);
        // Folders come first because docs/inner.txt is written inside one. Player.dll beside
        // player.dll needs a file system that tells case apart.
        for (const std::string& name : c.files)
            WriteFile(release / name, "x");
        const std::string message = RefusalOf(release.path().string());
        for (const std::string& part : c.named)
            EXPECT_NE(message.find(part), std::string::npos) << message;
        // A valid file beside refused ones must not be blamed.
        EXPECT_EQ(message.find("ok.txt"), std::string::npos) << message;
    }

    // The other side of the limit: a URL of exactly 259 bytes loads.
    TempDir fits;
    WriteFile(fits / longest, "x");
    EXPECT_EQ(RefusalOf(fits.path().string()), "");
}

TEST(LoadRelease, RefusesAMissingDirectory)
{
    TempDir parent;
    // Were the directory to load, RefusalOf would give "", and the search would fail.
    EXPECT_NE(RefusalOf(parent / "absent").find("cannot read the release directory"), std::string::npos);
}
