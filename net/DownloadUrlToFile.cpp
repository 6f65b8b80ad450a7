#include "HttpTransfer.h"
#include "TransferRequest.h"

#include "CFile.h"

#include <string>

namespace {

class TakeAnything : public BodyCheck {
public:
    bool Take(const char*, DWORD) override { return true; }
    bool Passed(bool complete) override { return complete; }
};

int download(const CString& url, const CString& localPath, unsigned long long maxBytes, BodyCheck& check,
             TransferReport* report, const std::string& extraHeaders)
{
    ReportedTransfer transfer(report);
    HINTERNET session = OpenInternetSession();
    if (session == NULL)
        return -1;
    HINTERNET request = OpenTransferRequest(session, url, transfer.report(), extraHeaders);
    if (request == NULL) {
        InternetCloseHandle(session);
        return -1;
    }

    // The body goes to a file beside the target, which replaces the target
    // only once complete and checked: a failure keeps the old file whole.
    // Downloads are not forced to disk: after a crash the next run fetches
    // them again, and the installation syncs every file it puts in place.
    const CString partPath = localPath + ".part";
    CFile file;
    bool stored = false;
    if (file.Open(partPath, CFile::modeCreate | CFile::modeWrite)) {
        const bool complete = ReceiveIntoFile(request, maxBytes, file, partPath, 0, check, transfer.report());
        const bool passed = check.Passed(complete);
        stored = passed && CFile::Rename(partPath, localPath);
        if (!stored)
            CFile::Remove(partPath);
        if (complete && !stored)
            transfer.report().end = TransferReport::End::NotStored;
    } else {
        transfer.report().end = TransferReport::End::NotStored;
        transfer.report().error = GetLastError();
    }
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return stored ? 0 : -1;
}

}  // namespace

int DownloadUrlToFile(CString url, CString localPath, unsigned long long maxBytes, BodyCheck& check,
                      TransferReport* report)
{
    return download(url, localPath, maxBytes, check, report, std::string());
}

int DownloadTextToFile(CString url, CString localPath, unsigned long long maxBytes, BodyCheck& check,
                       TransferReport* report)
{
    return download(url, localPath, maxBytes, check, report, kAcceptGzip);
}

int DownloadUrlToFile(CString url, CString localPath, unsigned long long maxBytes, TransferReport* report)
{
    TakeAnything anything;
    return DownloadUrlToFile(url, localPath, maxBytes, anything, report);
}
