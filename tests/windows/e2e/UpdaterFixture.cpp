/*
 * Runs the updater as a child process against a server inside the test, then reads the outcome
 * from its dialog, its install directory and its version record. NewInstallation sets up the
 * directories that the other methods work on, and StartProgram or StartProgramAndWaitForItToEnd
 * must have run before any method that waits for the process. Waits on the dialog or on files poll
 * through waitUntil, while waits for the process's end block on its handle.
 */
#include "UpdaterFixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "LoopbackEndpoint.h"
#include "ReleaseRoutes.h"
#include "resource.h"

namespace e2e {

namespace {

const std::wstring kTitle = L"TAVRO \x5728\x7EBF\x5347\x7EA7";  // TAVRO 在线升级
constexpr DWORD kDialogTimeoutMs = 30000;
constexpr DWORD kRunTimeoutMs = 60000;

// Tests the condition before the clock, so one that already holds succeeds even with a timeout of
// 0. The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
// 0x20, 32 ms.
bool waitUntil(DWORD timeoutMs, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(100);
    }
    return true;
}

}  // namespace

std::string WindowsPath(const std::string& hostPath)
{
    std::string path = "Z:" + hostPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

UpdaterFixture::UpdaterFixture() : server(testsupport::kEndpointPort) { NewInstallation(); }

// Members are destroyed in reverse order of declaration: the program is ended first, then the
// install directory, the record and the server it may still be using go.
UpdaterFixture::~UpdaterFixture() = default;

void UpdaterFixture::ReplyVersion(const std::string& body)
{
    server.Route(testsupport::kEndpointPath, httpfixture::Reply::Body(body));
}

release_server::Release UpdaterFixture::ServeRelease(const std::string& directory, const std::string& version,
                                                     const release_server::ListSigning& signing)
{
    const release_server::Release release = release_server::LoadRelease(directory, version, server.Url(""));
    release_server::ServeRelease(server, release, signing);
    return release;
}

DialogProbe UpdaterFixture::StartProgram(const std::string& program, const std::string& directory)
{
    // make_unique starts the new process before the assignment drops the old one, so without this
    // reset two copies would run at once.
    program_.reset();
    program_ = std::make_unique<UpdaterProcess>(WindowsPath(program),
                                                directory.empty() ? install_->path().string() : directory);
    HWND dialog = program_->WaitForDialog(kTitle, kDialogTimeoutMs);
    if (dialog == nullptr)
        throw std::runtime_error("the dialog did not come up");
    return DialogProbe(dialog);
}

bool UpdaterFixture::ClickStartAndWaitForTheEnd(const DialogProbe& dialog)
{
    dialog.Click(IDC_START);
    return waitUntil(kRunTimeoutMs, [&] { return dialog.Enabled(IDC_CLOSE); });
}

bool UpdaterFixture::WaitForFocus(const DialogProbe& dialog, int id) const
{
    return waitUntil(kDialogTimeoutMs, [&] { return dialog.HasFocus(id); });
}

bool UpdaterFixture::CloseProgram(const DialogProbe& dialog)
{
    dialog.Click(IDC_CLOSE);
    // WaitForExit leaves this untouched on a timeout, and a program that ends with any status but
    // 0 also counts as a failure.
    DWORD exitCode = 1;
    return program_->WaitForExit(kDialogTimeoutMs, &exitCode) && exitCode == 0;
}

std::optional<DWORD> UpdaterFixture::WaitForProgramToEnd(DWORD timeoutMs)
{
    DWORD exitCode = 0;
    if (!program_->WaitForExit(timeoutMs, &exitCode))
        return std::nullopt;
    return exitCode;
}

std::optional<DWORD> UpdaterFixture::StartProgramAndWaitForItToEnd()
{
    program_.reset();
    program_ = std::make_unique<UpdaterProcess>(WindowsPath(TAVRO_E2E_UPDATER), install_->path().string());
    return WaitForProgramToEnd();
}

void UpdaterFixture::NewInstallation()
{
    // The program has to be gone before the directories it works in are replaced.
    program_.reset();
    // Destroys the previous record directory object before the new one is constructed; the install
    // directory below is replaced the other way round, new before old.
    record_.emplace();
    install_ = std::make_unique<testsupport::TempDir>();
}

std::string UpdaterFixture::Installed(const std::string& name) const { return *install_ / name; }

std::vector<std::string> UpdaterFixture::InstalledNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(install_->path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

bool UpdaterFixture::WaitForInstalled(const std::string& name) const
{
    return waitUntil(kRunTimeoutMs, [&] { return testsupport::Exists(Installed(name)); });
}

std::string UpdaterFixture::RunAndClose(const std::string& program)
{
    const DialogProbe dialog = StartProgram(program);
    EXPECT_TRUE(ClickStartAndWaitForTheEnd(dialog));
    // Read while the dialog still exists, as closing the program takes its window away.
    const std::string status = dialog.Text(IDC_STATUS);
    EXPECT_TRUE(CloseProgram(dialog));
    return status;
}

std::string UpdaterFixture::TemporaryDirectory()
{
    char temp[MAX_PATH] = {};
    // The path ends with a backslash, so RunLog appends the file name directly.
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

std::string UpdaterFixture::RunLog() { return testsupport::ReadFile(TemporaryDirectory() + "TAVROUpdate.log"); }

std::string UpdaterFixture::RecordedVersion() const
{
    char version[MAX_PATH] = {};
    // The default comes back when the file, the section or the key is missing. A full path is
    // needed, since a bare file name would be looked up in the Windows directory.
    GetPrivateProfileStringA("Version", "Ver", "<none>", version, MAX_PATH, BesideTheRecord("TAVROUpdate.ini").c_str());
    return version;
}

std::string UpdaterFixture::BesideTheRecord(const std::string& name) const { return *record_ / name; }

std::vector<std::string> UpdaterFixture::NamesBesideTheRecord() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(record_->path()))
        if (entry.path().filename().string().rfind("TAVROUpdate", 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace e2e
