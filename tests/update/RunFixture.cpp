/*
 * Runs the whole program against a loopback server and turns what its dialog did into lines of
 * text a test can compare. The constructor makes the run's directories and moves the process into
 * the install directory; a test then sets the server's routes, for instance through ServeRelease,
 * and calls Run. Run clicks Start, waits for the worker, puts the dialog's journal through
 * Describe and has the dialog end, so one test can run the program several times. EndStatus picks
 * its answer from the lines that Run gathered.
 */
#include "RunFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Gbk.h"
#include "LoopbackEndpoint.h"
#include "PlatformTesting.h"
#include "TAVROUpdate.h"
#include "UiThreadRunner.h"
#include "WindowSystem.h"
#include "resource.h"
#include "update_list/UpdateList.h"

namespace testsupport {
namespace {

constexpr DWORD kDialogWait = 10000;
constexpr DWORD kWorkerWait = 120000;

std::string describeId(int control) { return control == 0 ? "dialog" : std::to_string(control); }

}  // namespace

std::string Describe(const wcore::Change& change)
{
    const std::string who = describeId(change.control);
    switch (change.property) {
    case wcore::Property::Text:
        return who + " text " + GbkToUtf8(change.text.str());
    case wcore::Property::Visible:
        return who + (change.value ? " shown" : " hidden");
    case wcore::Property::Enabled:
        return who + (change.value ? " enabled" : " disabled");
    // Both bounds travel in one value, the lower in the low word: 0x00640000 reads as "range
    // 0-100".
    case wcore::Property::Range:
        return who + " range " + std::to_string(LOWORD(change.value)) + "-" + std::to_string(HIWORD(change.value));
    case wcore::Property::Step:
        return who + " step " + std::to_string(change.value);
    case wcore::Property::Position:
        return who + " pos " + std::to_string(change.value);
    case wcore::Property::MenuItem:
        return "menu " + std::to_string(change.value2) + ((change.value & MF_GRAYED) ? " grayed" : " enabled");
    case wcore::Property::Icon:
        return who + " icon";
    case wcore::Property::Iconic:
        return who + (change.value ? " minimised" : " restored");
    case wcore::Property::IconDrawn:
        return who + " icon drawn at " + std::to_string(change.value) + "," + std::to_string(change.value2);
    case wcore::Property::Focus:
        return who + " focus";
    }
    return who + " ?";
}

RunFixture::RunFixture()
    : install(root / "install"),
      config(root / "config"),
      temp(root / "temp"),
      record(root / "config/TAVROUpdate.ini"),
      server(kEndpointPort)
{
    for (const std::string* directory : {&install, &config, &temp})
        std::filesystem::create_directory(*directory);
    // A temporary directory of the user's own, which holds the run's log.
    std::filesystem::permissions(temp, std::filesystem::perms::owner_all);
    // The program takes its install directory from the process's current one. currentDirectory_ is
    // the last member, so it is built before this change and destroyed before root.
    std::filesystem::current_path(install);
    wcore::KeepJournals();  // a run's outcome lists the changes it made
}

RunFixture::~RunFixture() = default;

void RunFixture::ReplyVersion(const std::string& body)
{
    server.Route(kEndpointPath, httpfixture::Reply::Body(body));
}

std::string EndStatus(const RunOutcome& run)
{
    // Read from the end, so a later text wins over the progress texts before it; rfind with
    // position 0 is a "starts with" test.
    for (auto it = run.workerChanges.rbegin(); it != run.workerChanges.rend(); ++it)
        if (it->rfind("1006 text ", 0) == 0)
            return *it;
    return "";
}

std::string SetupProgram() { return "#!/bin/sh\npwd > setup-ran.txt\n"; }

std::string RunFixture::ListFor(const std::vector<ReleaseFile>& files, const std::optional<std::string>& version,
                                const ListSigning& signing) const
{
    update_list::UpdateList list{{}, version, signing.expires};
    // Size and hash come from the bytes given here, so a test that routes other bytes for the same
    // name afterwards serves a file that does not match its list.
    for (const ReleaseFile& file : files)
        list.files.push_back(update_list::DescribedFile(server.Url("/files/" + file.name), file.bytes));
    const std::string text = update_list::ListText(list);
    return signing.key == nullptr ? text : update_list::SignedListText(text, *signing.key);
}

// Sets every route an update needs, so a test that wants one of them to fail changes that route
// after this call, not before.
void RunFixture::ServeRelease(const std::string& version, const std::vector<ReleaseFile>& files,
                              const ListSigning& signing)
{
    ReplyVersion(update_list::VersionReply(version, server.Url("/list.ini")));
    server.Route("/list.ini", httpfixture::Reply::Body(ListFor(files, version, signing)));
    for (const ReleaseFile& file : files)
        server.Route("/files/" + file.name, httpfixture::Reply::Body(file.bytes));
}

std::string RunFixture::WaitForSetupMarker(std::chrono::milliseconds patience) const
{
    const std::string marker = install + "/setup-ran.txt";
    for (int attempt = 0; attempt <= patience.count() / 50; ++attempt) {
        // The shell creates the marker before pwd writes to it, so an empty file counts as not
        // there yet. Ten seconds make 10000 / 50 = 200, hence 201 reads; a patience of 0 still
        // reads once.
        const std::string text = ReadFile(marker);
        if (!text.empty())
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

std::vector<std::string> RunFixture::RequestedPaths() const
{
    std::vector<std::string> paths;
    for (const httpfixture::RecordedRequest& request : server.Requests())
        paths.push_back(request.path);
    return paths;
}

std::vector<std::string> RunFixture::InstalledNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(install))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

RunOutcome RunFixture::Run()
{
    RunOutcome outcome;
    UiThreadRunner ui([] { theApp.InitInstance(); });
    HWND dialog = wcore::WaitForDialog(IDD_UPDATE_DIALOG, kDialogWait);
    // A fatal assertion cannot return from a function with a result, so the failure is recorded
    // and the untouched outcome goes back: workerEnded false, exitCode 99.
    if (dialog == nullptr) {
        ADD_FAILURE() << "the dialog did not appear";
        return outcome;
    }
    const size_t before = wcore::Journal(dialog).size();
    wcore::Click(dialog, IDC_START);
    // A sent message waits behind the queued click, so the worker has been
    // started once it returns.
    wsys::Send(dialog, WM_USER, 0, 0);
    outcome.workerEnded = platform_testing::WaitForThreadsToEnd(kWorkerWait, &outcome.exitCode);

    const std::vector<wcore::Change> journal = wcore::Journal(dialog);
    for (size_t i = before; i < journal.size(); ++i)
        outcome.changes.push_back(Describe(journal[i]));
    // The click itself makes the first six changes, which set the running state, and the worker's
    // begin with the seventh. A change to what the dialog does on Start must be matched here, or
    // workerChanges begins at the wrong line.
    const size_t runningStateChanges = 6;
    for (size_t i = runningStateChanges; i < outcome.changes.size(); ++i)
        outcome.workerChanges.push_back(outcome.changes[i]);
    // The controls and the system menu are read before Esc is pressed, since the dialog may be
    // gone afterwards.
    outcome.status = wcore::InspectControl(dialog, IDC_STATUS);
    outcome.progress = wcore::InspectControl(dialog, IDC_PROGRESS);
    outcome.start = wcore::InspectControl(dialog, IDC_START);
    outcome.close = wcore::InspectControl(dialog, IDC_CLOSE);
    for (const wcore::MenuItem& item : wcore::SystemMenu(dialog))
        if (item.id == SC_CLOSE)
            outcome.systemMenuCloseGrayed = (item.flags & MF_GRAYED) != 0;
    wcore::PressKey(dialog, wcore::Key::Escape);
    for (int waited = 0; waited < 100 && wcore::DialogExists(dialog); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    outcome.endedOnEscape = !wcore::DialogExists(dialog);
    // Whatever Esc did, the dialog ends, so the test goes on.
    if (!outcome.endedOnEscape)
        wcore::PostToDialog(dialog, WM_COMMAND, IDCANCEL, 0);
    return outcome;
}

}  // namespace testsupport
