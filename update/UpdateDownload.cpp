#include "UpdateDownload.h"

#include "EndStates.h"
#include "ExpectedFile.h"
#include "FileCheck.h"
#include "HttpTransfer.h"
#include "LocalFileName.h"
#include "PathList.h"
#include "ProfileAccess.h"
#include "PublicKey.h"
#include "RunPaths.h"
#include "StatusTexts.h"
#include "UpdateListRules.h"
#include "VersionRecord.h"
#include "resource.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace {

bool hasPublicKey() { return kUpdatePublicKey[0] != '\0'; }

// The list's bytes as they arrive, for its signature, which covers them
// exactly; kept only by a program that checks signatures.
class ListBytes : public BodyCheck {
public:
    explicit ListBytes(bool keep) : keep_(keep) {}
    bool Take(const char* bytes, DWORD count) override
    {
        if (keep_)
            bytes_.append(bytes, count);
        return true;
    }
    bool Passed() override { return true; }
    const std::string& bytes() const { return bytes_; }

private:
    const bool keep_;
    std::string bytes_;
};

void setProgress(UpdateRun& run, int position) { run.dialog->m_progress.SendMessage(PBM_SETPOS, position); }

// The list is announced for about a second before it is asked for.
void showListDownloadStarting(UpdateRun& run)
{
    run.dialog->m_status.SetWindowText(text::kDownloadingList);
    run.dialog->GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_SHOW);
    CProgressCtrl& bar = run.dialog->m_progress;
    bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 99));
    bar.SendMessage(PBM_SETSTEP, 1);
    bar.SendMessage(PBM_SETPOS, 0);
    for (int step = 0; step < 10; ++step) {
        bar.SendMessage(PBM_STEPIT);
        Sleep(100);
    }
}

// Files left by an earlier run must never be installed with this one, so
// the staging directory starts empty. It is tested and made without being
// entered: the process's current directory stays the install directory.
bool prepareEmptyStagingDirectory(const CString& tempDirectory)
{
    const CString staging = StagingDirectory(tempDirectory);
    if (GetFileAttributesA(staging) != INVALID_FILE_ATTRIBUTES) {
        char list[kPathListSize];
        if (!FillPathList(list, StagingDirectoryName(tempDirectory), ""))
            return false;
        SHFILEOPSTRUCTA remove = {};
        remove.wFunc = FO_DELETE;
        remove.pFrom = list;
        remove.fFlags = FOF_NOCONFIRMATION | FOF_FILESONLY;
        if (SHFileOperationA(&remove) != 0)
            return false;
    }
    CreateDirectoryA(staging, nullptr);
    const DWORD attributes = GetFileAttributesA(staging);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The version the record will hold: the list's "Ver", or the offered one
// when the list has none. False for a version the record would not give back
// exactly, which would offer the same update again on every run, or end it
// in a record of something that was never installed.
bool chooseNewVersion(UpdateRun& run, const CString& listPath)
{
    switch (ReadWholeVersionKey(listPath, "Ver", run.newVersion)) {
    case KeyText::Missing:
        run.newVersion = run.offer.version;
        break;
    case KeyText::TooLong:
        return false;
    case KeyText::Read:
        break;
    }
    return IsRecordableVersion(run.newVersion);
}

CString entryKey(int index)
{
    CString key;
    key.Format("f%d", index);
    return key;
}

// The whole release is judged before any file of it is fetched: the list
// (with a key: signed, of the offered version, newer than the installed
// one, not expired) and every entry's size and hash (with a key: named by
// every entry; key or not: well formed where named). An entry missing from
// the list names no file, so it names no size or hash either.
Refusal checkRelease(const UpdateRun& run, const CString& listPath, const std::string& listBytes, int fileCount)
{
    const ListContext context{kUpdatePublicKey, run.installedVersion, run.offer.version,
                              static_cast<int64_t>(std::time(nullptr))};
    Refusal refusal = CheckUpdateList(listBytes, ReadListValues(listPath), context);
    for (int i = 1; refusal == Refusal::None && i <= fileCount; ++i)
        if (HasVersionKey(listPath, entryKey(i)))
            refusal = CheckEntry(ReadEntryValues(listPath, i), kUpdatePublicKey).refusal;
    return refusal;
}

enum class Fetched { All, Failed, Refused };

// An entry missing from the list names no file and is passed over; one
// whose URL does not fit the buffer it is read into would fetch, and
// install, a file the list never named. Each file is checked against its
// entry's size and hash while it arrives, and appears in the staging
// directory only when it matched.
Fetched downloadListedFiles(UpdateRun& run, const CString& listPath, int fileCount)
{
    const CString staging = StagingDirectory(run.tempDirectory);
    for (int i = 1; i <= fileCount; ++i) {
        setProgress(run, 70);
        CString url;
        const KeyText entry = ReadWholeVersionKey(listPath, entryKey(i), url);
        if (entry == KeyText::TooLong)
            return Fetched::Failed;
        if (entry == KeyText::Read) {
            const CString name = LocalFileName(url);
            if (!IsStageableName(name))
                return Fetched::Failed;
            CString localPath;
            localPath.Format("%s%s", staging.GetString(), name.GetString());
            FileCheck check(CheckEntry(ReadEntryValues(listPath, i), kUpdatePublicKey).expected);
            if (DownloadUrlToFile(url, localPath, kNoSizeLimit, check) != 0)
                return check.Verdict() == Refusal::None ? Fetched::Failed : Fetched::Refused;
            if (std::find(run.stagedNames.begin(), run.stagedNames.end(), name) == run.stagedNames.end())
                run.stagedNames.push_back(name);
        }
        setProgress(run, 100);
    }
    return Fetched::All;
}

}  // namespace

bool DownloadUpdate(UpdateRun& run)
{
    // Every path below is built on the temporary directory, and the run
    // deletes some of them.
    if (!IsUsableTempDirectory(run.tempDirectory)) {
        ShowFailedState(run.dialog);
        return false;
    }
    const CString listPath = UpdateListPath(run.tempDirectory);
    showListDownloadStarting(run);
    ListBytes list(hasPublicKey());
    if (DownloadUrlToFile(run.offer.listUrl, listPath, kMaxListBytes, list) != 0) {
        ShowFailedState(run.dialog);
        return false;
    }
    run.dialog->m_status.SetWindowText(text::kListDone);
    setProgress(run, 100);
    Sleep(100);

    // A body without the file count is not an update list (an error page,
    // a truncated file); a count of 0 or less is an update with no files.
    // A version the record cannot hold is refused before any file comes.
    if (!HasVersionKey(listPath, "MaxF") || !chooseNewVersion(run, listPath)) {
        ShowFailedState(run.dialog);
        return false;
    }
    const int fileCount = ReadVersionKeyInt(listPath, "MaxF", 0);
    if (checkRelease(run, listPath, list.bytes(), fileCount) != Refusal::None) {
        ShowRefusedState(run.dialog);
        return false;
    }
    run.dialog->m_status.SetWindowText(text::kUpdatingFiles);
    setProgress(run, 0);

    if (!prepareEmptyStagingDirectory(run.tempDirectory)) {
        ShowFailedState(run.dialog);
        return false;
    }
    switch (downloadListedFiles(run, listPath, fileCount)) {
    case Fetched::All:
        return true;
    case Fetched::Refused:
        ShowRefusedState(run.dialog);
        return false;
    case Fetched::Failed:
        break;
    }
    ShowFailedState(run.dialog);
    return false;
}
