// TAVROUpdate.exe end to end, as a user runs it: the program built with the
// loopback endpoint, started as a process of its own in an install
// directory, its dialog read and clicked through the window system, its
// results looked for in the files and the version record. The endpoint's
// server runs in the test's own process; each test gives it the routes it
// needs. Each test begins on a machine that has never run the program: a
// fresh install directory and no version record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DialogProbe.h"
#include "RecordDirectory.h"
#include "Release.h"
#include "ReleaseTexts.h"
#include "TempDir.h"
#include "UpdaterProcess.h"
#include "httpfixture/Server.h"

namespace e2e {

// "/a/b", a host path as the build names it, as Wine reaches it: "Z:\a\b".
std::string WindowsPath(const std::string& hostPath);

class UpdaterFixture : public testing::Test {
protected:
    UpdaterFixture();
    ~UpdaterFixture() override;

    // The endpoint's reply, alone.
    void ReplyVersion(const std::string& body);
    // Serves the release in `directory` as `version` through the release
    // server's own routes: the reply, the update list (with each file's
    // size and hash, signed as `signing` says) and each file, read when
    // asked for. A test may replace any route afterwards.
    release_server::Release ServeRelease(const std::string& directory, const std::string& version,
                                         const release_server::ListSigning& signing = {});

    // Starts the program (the build at `program`) in the install directory
    // and waits for its dialog; throws std::runtime_error when none comes
    // up. A program still running from an earlier start is killed first.
    // `directory`: started there instead of the install directory.
    DialogProbe StartProgram(const std::string& program = TAVRO_E2E_UPDATER, const std::string& directory = "");
    // Clicks Start and waits until the run has ended: Close, disabled from
    // the click on, is enabled again. False when that took too long.
    bool ClickStartAndWaitForTheEnd(const DialogProbe& dialog);
    // Waits a while for the control `id` to have the keyboard focus. An end
    // state gives Close the focus after enabling it, so a test that has
    // seen the end may be there before the focus is.
    bool WaitForFocus(const DialogProbe& dialog, int id) const;
    // Clicks Close; true once the program has ended with status 0.
    bool CloseProgram(const DialogProbe& dialog);
    // A whole run: the program started, Start clicked, the end waited for
    // and Close clicked; the status line's last text.
    std::string RunAndClose(const std::string& program = TAVRO_E2E_UPDATER);
    // The temporary directory the program sees, ending with a separator,
    // and the log of its last run there.
    static std::string TemporaryDirectory();
    static std::string RunLog();
    // Waits up to `timeoutMs` for the program to end by itself; its exit
    // status, or nothing when it is still running.
    std::optional<DWORD> WaitForProgramToEnd(DWORD timeoutMs = 60000);
    // Starts the program and waits for it to end by itself before its
    // dialog (ended by a test hook, say); as WaitForProgramToEnd.
    std::optional<DWORD> StartProgramAndWaitForItToEnd();

    // A machine that has never run the program, for the next row of a
    // table: a new install directory and no version record.
    void NewInstallation();

    // `name` in the install directory.
    std::string Installed(const std::string& name) const;
    // The install directory's entries, sorted.
    std::vector<std::string> InstalledNames() const;
    // Waits a while for `name` to appear in the install directory.
    bool WaitForInstalled(const std::string& name) const;
    // The version the record holds; "<none>" without one.
    std::string RecordedVersion() const;
    // `name` in the record's directory.
    std::string BesideTheRecord(const std::string& name) const;
    // The program's files in the record's directory ("TAVROUpdate..."),
    // sorted: the record, the manifest, each install directory's journal.
    std::vector<std::string> NamesBesideTheRecord() const;

    httpfixture::Server server;

private:
    std::optional<testsupport::RecordDirectory> record_;
    std::unique_ptr<testsupport::TempDir> install_;
    std::unique_ptr<UpdaterProcess> program_;
};

}  // namespace e2e
