// TAVROUpdate.exe under Wine with a release that shares files with what is
// installed: a file already in place is not fetched, and a release saying it
// is the whole product removes what the updater installed and it no longer
// names; a removal Windows refuses (the file held open, shared for reading
// and writing but not deleting) undoes the whole installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReleaseRoutes.h"
#include "SmallReleaseFixture.h"
#include "TempDir.h"
#include "resource.h"
#include "update_list/SigningKey.h"

namespace {

using e2e::DialogProbe;

const char kDoneStatus[] = "程序已经更新完成!(100%)";
const char kCopyFailedStatus[] = "更新失败,无法复制更新文件!";

class ChangedFiles : public e2e::SmallReleaseFixture {
protected:
    // The files the server was asked for so far, by their names.
    std::vector<std::string> fetchedNames() const
    {
        std::vector<std::string> names;
        for (const httpfixture::RecordedRequest& request : server.Requests())
            if (request.path.find("/files/") != std::string::npos)
                names.push_back(request.path.substr(request.path.rfind('/') + 1));
        return names;
    }
};

TEST_F(ChangedFiles, AFileAlreadyInPlaceIsNotFetched)
{
    NewInstallationOfTheOldFiles();
    EXPECT_EQ(RunAndClose(), kDoneStatus);
    const size_t fetchedFirst = fetchedNames().size();
    EXPECT_EQ(fetchedFirst, 3u);

    // Offered again, as a later version with the same files: nothing to fetch.
    testsupport::WriteFile(BesideTheRecord("TAVROUpdate.ini"), "[Version]\r\nVer=2.0.0.0\r\n");
    testsupport::WriteFile(Installed(kSecondName), "changed behind the updater's back");
    EXPECT_EQ(RunAndClose(), kDoneStatus);
    const std::vector<std::string> fetched = fetchedNames();
    EXPECT_EQ(std::vector<std::string>(fetched.begin() + static_cast<long>(fetchedFirst), fetched.end()),
              std::vector<std::string>{kSecondName});
    EXPECT_EQ(WhatIsInstalled(), e2e::InstallState::NewFiles);
}

// Only a list the publisher signed removes: the program built without a key
// installs the same release and removes nothing.
TEST_F(ChangedFiles, ACompleteReleaseRemovesWhatItNoLongerNamesOrIsUndoneWhole)
{
    NewInstallationOfTheOldFiles();
    EXPECT_EQ(RunAndClose(), kDoneStatus);
    testsupport::WriteFile(Installed("plugin.dll"), "the user's plug-in");

    // The next version: the same first two files, the skin dropped.
    testsupport::TempDir next;
    for (const char* name : {kFirstName, kSecondName})
        std::filesystem::copy_file(Installed(name), next / name);
    release_server::Release release = release_server::LoadRelease(next.path().string(), "2.2.0.0", server.Url(""));
    release.complete = true;
    release_server::ServeRelease(server, release, {});
    EXPECT_EQ(RunAndClose(), kDoneStatus);
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{kFirstName, kSecondName, kNewName, "plugin.dll"}));
    EXPECT_NE(RunLog().find("does not follow: no file is removed"), std::string::npos);
    testsupport::WriteFile(BesideTheRecord("TAVROUpdate.ini"), std::string("[Version]\r\nVer=") + kNewVersion + "\r\n");

    const update_list::SigningKey publisher =
        update_list::SigningKey::FromPemFile(e2e::WindowsPath(TAVRO_TEST_PUBLISHER_PEM));
    release_server::ServeRelease(server, release, {[&](const std::string& bytes) { return publisher.Sign(bytes); }});

    // Held open as a running player holds its data: others may read and
    // write it, so the updater knows it for its own, but not move it.
    HANDLE held = CreateFileA(Installed(kNewName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RunAndClose(TAVRO_E2E_UPDATER_SIGNED), kCopyFailedStatus);
    EXPECT_EQ(RecordedVersion(), kNewVersion);
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{kFirstName, kSecondName, kNewName, "plugin.dll"}));
    EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
    CloseHandle(held);

    EXPECT_EQ(RunAndClose(TAVRO_E2E_UPDATER_SIGNED), kDoneStatus);
    EXPECT_EQ(RecordedVersion(), "2.2.0.0");
    EXPECT_EQ(InstalledNames(), (std::vector<std::string>{kFirstName, kSecondName, "plugin.dll"}));
    EXPECT_EQ(LeftFilesOfOurs(), std::vector<std::string>{});
}

}  // namespace
