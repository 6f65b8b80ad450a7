#include "Installation.h"

#include "InstallTransaction.h"
#include "PathList.h"
#include "PublicKey.h"
#include "RunPaths.h"
#include "TransferCauses.h"

namespace {

struct PathLists {
    char listFile[kPathListSize];
    char staging[kPathListSize];
    char workDirectory[kPathListSize];
};

bool buildPathLists(const UpdateRun& run, PathLists& lists)
{
    return FillPathList(lists.listFile, UpdateListPath(run.workDirectory), "") &&
           FillPathList(lists.staging, WithoutTrailingSeparator(StagingDirectory(run.workDirectory)), "") &&
           FillPathList(lists.workDirectory, WithoutTrailingSeparator(run.workDirectory), "");
}

// A complete release removes what the updater installed and the list no
// longer names; only the publisher may say so. A list no key vouches for
// may come from anyone on the way, who could empty the install directory.
// Whatever the list says, the program the run hands off to and the updater
// itself stay.
void limitRemovals(UpdateRun& run)
{
    if (!run.installation.complete)
        return;
    if (kUpdatePublicKey[0] == '\0') {
        run.installation.complete = false;
        run.log.Line({"decision: the list says Complete=1, which this client, built without the publisher's key, "
                      "does not follow: no file is removed"});
        return;
    }
    run.installation.kept = {kSetupProgramName, RunningProgramName()};
}

enum class Outcome { Installed, Failed, Ending };

// The program does not end in the middle of an installation: a user closing
// the dialog meanwhile waits until it is done, so that the product is never
// left half installed until the updater's next start puts it right.
Outcome installAndRecord(UpdateRun& run, DWORD& error)
{
    CWinApp* app = AfxGetApp();
    if (!app->EnterUninterruptible())
        return Outcome::Ending;
    InstallNotes notes;
    const bool installed = InstallStagedFiles(StagingDirectory(run.workDirectory), run.installation,
                                              run.installDirectory, run.newVersion, notes);
    app->LeaveUninterruptible();
    error = notes.error;
    for (const CString& path : notes.setAside)
        run.log.Line({"an earlier installation's leftover, which no journal of this directory accounts for, was "
                      "kept as ",
                      path});
    return installed ? Outcome::Installed : Outcome::Failed;
}

}  // namespace

void InstallUpdate(UpdateRun& run)
{
    PathLists lists;
    if (!buildPathLists(run, lists)) {
        run.log.End("copy failed", {"a path does not fit the shell's lists of 256 bytes"});
        run.display->ShowEnd(RunEnd::CopyFailed);
        return;
    }
    limitRemovals(run);
    DWORD error = 0;
    switch (installAndRecord(run, error)) {
    case Outcome::Installed:
        break;
    case Outcome::Failed:
        run.log.End("copy failed", {"the installation of ", run.installation.staged.size(),
                                    " files failed and was undone",
                                    error != 0 ? (": " + SystemErrorText(error)).c_str() : "",
                                    "; the record is unchanged"});
        run.display->ShowEnd(RunEnd::CopyFailed);
        return;
    case Outcome::Ending:
        run.log.End("program ending", {"the program was closed before the installation; nothing installed"});
        return;
    }

    // The update is in place whatever the deletes do; what they leave is
    // cleared at the next run's start. A failed delete ends the deletes,
    // so that nothing is removed from a directory that could not be
    // emptied as planned.
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = lists.listFile;
    operation.pTo = nullptr;
    operation.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    const char* undeleted = nullptr;
    for (const char* list : {lists.listFile, lists.staging, lists.workDirectory}) {
        operation.pFrom = list;
        if (SHFileOperationA(&operation) != 0) {
            undeleted = list;
            break;
        }
    }
    if (undeleted != nullptr)
        run.log.Line({CString(undeleted), " could not be deleted; what follows it in the clean-up is left"});

    // By its full path and in the install directory, never looked up
    // through the current directory or a search path. Opened before the
    // end is shown: the end enables Close, and a program closed at once
    // must still have handed off to the setup program.
    const CString setup = SetupProgramPath(run.installDirectory);
    const bool opened =
        reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", setup, nullptr, run.installDirectory,
                                                 SW_SHOWNORMAL)) > 32;
    run.log.End("done", {run.installation.staged.size(), " files installed, the version ", run.newVersion,
                         " recorded, the setup program ", setup, opened ? " opened" : " could not be opened"});
    run.display->ShowEnd(RunEnd::Done);
}
