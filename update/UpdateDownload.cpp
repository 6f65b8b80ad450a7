#include "UpdateDownload.h"

#include "ExpectedFile.h"
#include "FileCheck.h"
#include "HttpTransfer.h"
#include "InstallableName.h"
#include "ListReading.h"
#include "PathList.h"
#include "ProfileAccess.h"
#include "PublicKey.h"
#include "RunPaths.h"
#include "StatusTexts.h"
#include "UpdateListRules.h"
#include "VersionRecord.h"

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// Ends the run in the failed state, with the reason in the log.
bool fail(UpdateRun& run, std::initializer_list<LogPart> reason)
{
    run.log.End("failed", reason);
    run.display->ShowEnd(RunEnd::Failed);
    return false;
}

// Ends the run in the refused state: the release is not the publisher's,
// or a file is not the one its list names.
bool refuse(UpdateRun& run, Refusal refusal, std::initializer_list<LogPart> what)
{
    run.log.Line({"refusal: ", RefusalName(refusal)});
    run.log.End("refused", what);
    run.display->ShowEnd(RunEnd::Refused);
    return false;
}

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
    bool Passed(bool complete) override { return complete; }
    const std::string& bytes() const { return bytes_; }

private:
    const bool keep_;
    std::string bytes_;
};

void setProgress(UpdateRun& run, int position) { run.display->SetProgressPosition(position); }

// The list is announced for about a second before it is asked for.
void showListDownloadStarting(UpdateRun& run)
{
    RunDisplay& display = *run.display;
    display.SetStatus(text::kDownloadingList);
    display.ShowProgressBar();
    display.SetProgressRange(0, 99);
    display.SetProgressStep(1);
    display.SetProgressPosition(0);
    for (int step = 0; step < 10; ++step) {
        display.StepProgress();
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

// An entry missing from the list names no file and is passed over; one
// whose URL does not fit the buffer it is read into would fetch, and
// install, a file the list never named. Each file is checked against its
// entry's size and hash while it arrives, and appears in the staging
// directory only when it matched. False once the run has ended.
bool downloadListedFiles(UpdateRun& run, const CString& listPath, int fileCount)
{
    const CString staging = StagingDirectory(run.tempDirectory);
    // Each name looked up once, not against every name before it: a run may
    // have 100,000 files. A view stays valid: the copy in run.stagedNames
    // shares the name's text, and nothing changes the staged names.
    std::unordered_set<std::string_view> staged;
    for (int i = 1; i <= fileCount; ++i) {
        setProgress(run, 70);
        CString url;
        const KeyText entry = ReadWholeVersionKey(listPath, entryKey(i), url);
        if (entry == KeyText::TooLong)
            return fail(run, {"the list's ", entryKey(i).GetString(), " is longer than 259 bytes"});
        if (entry == KeyText::Missing)
            run.log.Line({"decision: ", entryKey(i).GetString(), " is not in the list, passed over"});
        if (entry == KeyText::Read) {
            const CString name = LocalFileName(url);
            if (!IsInstallableName(name.str()))
                return fail(run, {"the list's ", entryKey(i).GetString(), " names the file ", name,
                                  ", which cannot be staged safely"});
            CString localPath;
            localPath.Format("%s%s", staging.GetString(), name.GetString());
            FileCheck check(CheckEntry(ReadEntryValues(listPath, i), kUpdatePublicKey).expected);
            TransferReport transfer;
            const bool arrived = DownloadUrlToFile(url, localPath, kNoSizeLimit, check, &transfer) == 0;
            run.log.Request(url, transfer);
            if (!arrived && check.Verdict() != Refusal::None)
                return refuse(run, check.Verdict(), {"the file ", name, " is not the one the list names"});
            if (!arrived)
                return fail(run, {"the file ", name, " did not arrive"});
            if (staged.insert(std::string_view(name.GetString(), static_cast<size_t>(name.GetLength()))).second)
                run.stagedNames.push_back(name);
        }
        setProgress(run, 100);
    }
    return true;
}

}  // namespace

bool DownloadUpdate(UpdateRun& run)
{
    // Every path below is built on the temporary directory, and the run
    // deletes some of them.
    if (!IsUsableTempDirectory(run.tempDirectory))
        return fail(run, {"the temporary directory ", run.tempDirectory, " is not an absolute path ending with a separator"});
    const CString listPath = UpdateListPath(run.tempDirectory);
    showListDownloadStarting(run);
    ListBytes list(hasPublicKey());
    TransferReport transfer;
    const bool listArrived = DownloadUrlToFile(run.offer.listUrl, listPath, kMaxListBytes, list, &transfer) == 0;
    run.log.Request(run.offer.listUrl, transfer);
    if (!listArrived)
        return fail(run, {"the update list did not arrive"});
    run.display->SetStatus(text::kListDone);
    setProgress(run, 100);
    Sleep(100);

    // A body without the file count is not an update list (an error page,
    // a truncated file); a count of 0 or less is an update with no files.
    // A version the record cannot hold is refused before any file comes.
    if (!HasVersionKey(listPath, "MaxF"))
        return fail(run, {"the update list has no MaxF in section Version"});
    if (!chooseNewVersion(run, listPath))
        return fail(run, {"the list's version ", run.newVersion, " would not be recorded exactly"});
    const int fileCount = ReadVersionKeyInt(listPath, "MaxF", 0);
    run.log.Line({"decision: the list names ", fileCount, " files (MaxF), the new version is ", run.newVersion});
    const Refusal refusal = checkRelease(run, listPath, list.bytes(), fileCount);
    if (refusal != Refusal::None)
        return refuse(run, refusal, {"the update list does not hold a release this program may install"});
    run.display->SetStatus(text::kUpdatingFiles);
    setProgress(run, 0);

    if (!prepareEmptyStagingDirectory(run.tempDirectory))
        return fail(run, {"the staging directory could not be emptied or made"});
    return downloadListedFiles(run, listPath, fileCount);
}
