#include "Installation.h"

#include "EndStates.h"
#include "InstallTransaction.h"
#include "PathList.h"
#include "RunPaths.h"

namespace {

struct PathLists {
    char listFile[kPathListSize];
    char staging[kPathListSize];
};

bool buildPathLists(const UpdateRun& run, PathLists& lists)
{
    return FillPathList(lists.listFile, UpdateListPath(run.tempDirectory), "") &&
           FillPathList(lists.staging, StagingDirectoryName(run.tempDirectory), "");
}

enum class Outcome { Installed, Failed, Ending };

// The program does not end in the middle of an installation: a user closing
// the dialog meanwhile waits until it is done, so that the product is never
// left half installed until the updater's next start puts it right.
Outcome installAndRecord(const UpdateRun& run)
{
    CWinApp* app = AfxGetApp();
    if (!app->EnterUninterruptible())
        return Outcome::Ending;
    const bool installed = InstallStagedFiles(StagingDirectory(run.tempDirectory), run.stagedNames,
                                              run.installDirectory, run.newVersion);
    app->LeaveUninterruptible();
    return installed ? Outcome::Installed : Outcome::Failed;
}

}  // namespace

void InstallUpdate(UpdateRun& run)
{
    PathLists lists;
    if (!buildPathLists(run, lists)) {
        ShowCopyFailedState(run.dialog);
        return;
    }
    switch (installAndRecord(run)) {
    case Outcome::Installed:
        break;
    case Outcome::Failed:
        ShowCopyFailedState(run.dialog);
        return;
    case Outcome::Ending:
        return;
    }

    // The update is in place whatever the deletes do; what they leave is
    // cleared at the next run's start.
    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = lists.listFile;
    operation.pTo = nullptr;
    operation.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    SHFileOperationA(&operation);
    operation.pFrom = lists.staging;
    SHFileOperationA(&operation);
    ShowDoneState(run.dialog);

    // By its full path and in the install directory, never looked up
    // through the current directory or a search path.
    ShellExecuteA(nullptr, "open", SetupProgramPath(run.installDirectory), nullptr, run.installDirectory,
                  SW_SHOWNORMAL);
}
