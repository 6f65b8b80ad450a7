#include "Installation.h"

#include "EndStates.h"
#include "PathList.h"
#include "ProfileAccess.h"
#include "RunPaths.h"
#include "VersionRecord.h"

namespace {

struct PathLists {
    char source[kPathListSize];
    char target[kPathListSize];
    char listFile[kPathListSize];
    char staging[kPathListSize];
};

bool buildPathLists(const UpdateRun& run, PathLists& lists)
{
    return FillPathList(lists.source, StagingDirectory(run.tempDirectory), "*.*") &&
           FillPathList(lists.target, run.installDirectory, "") &&
           FillPathList(lists.listFile, UpdateListPath(run.tempDirectory), "") &&
           FillPathList(lists.staging, StagingDirectoryName(run.tempDirectory), "");
}

enum class Outcome { Installed, Failed, Ending };

// Copies the staged files and records their version. The program does not
// end in the middle of this: a user closing the dialog meanwhile waits until
// the install directory and the record agree. The record is written once
// before the copy, with the version it holds, so that a record that cannot
// be written stops the run before anything is installed.
Outcome copyAndRecord(const UpdateRun& run, const CString& listPath, SHFILEOPSTRUCTA& operation)
{
    CWinApp* app = AfxGetApp();
    if (!app->EnterUninterruptible())
        return Outcome::Ending;
    // A list without "Ver" installs the version the endpoint offered.
    const CString newVersion = ReadVersionKey(listPath, "Ver", run.offer.version);
    const bool installed = WriteInstalledVersion(run.installedVersion) && SHFileOperationA(&operation) == 0 &&
                           WriteInstalledVersion(newVersion);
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
    const CString listPath = UpdateListPath(run.tempDirectory);

    SHFILEOPSTRUCTA operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_COPY;
    operation.pFrom = lists.source;
    operation.pTo = lists.target;
    operation.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    switch (copyAndRecord(run, listPath, operation)) {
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
    operation.wFunc = FO_DELETE;
    operation.pFrom = lists.listFile;
    SHFileOperationA(&operation);
    operation.pFrom = lists.staging;
    SHFileOperationA(&operation);
    ShowDoneState(run.dialog);

    // By its full path and in the install directory, never looked up
    // through the current directory or a search path.
    ShellExecuteA(nullptr, "open", SetupProgramPath(run.installDirectory), nullptr, run.installDirectory,
                  SW_SHOWNORMAL);
}
