#include "HttpTransfer.h"
#include "TransferRequest.h"

#include "CFile.h"

int DownloadUrlToFile(CString url, CString localPath, unsigned long long maxBytes)
{
    HINTERNET session = OpenInternetSession();
    if (session == NULL)
        return -1;
    HINTERNET request = OpenTransferRequest(session, url);
    if (request == NULL) {
        InternetCloseHandle(session);
        return -1;
    }

    // The body goes to a file beside the target, which replaces the target
    // only once complete: a failure keeps the old file whole. Downloads are
    // not forced to disk: after a crash the next run fetches them again, and
    // the installation syncs every file it puts in place.
    const CString partPath = localPath + ".part";
    CFile file;
    bool stored = false;
    if (file.Open(partPath, CFile::modeCreate | CFile::modeWrite)) {
        bool complete = ReadBody(request, maxBytes,
                                 [&file](const char* bytes, DWORD count) { return file.Write(bytes, count); });
        bool closed = file.Close();
        stored = complete && closed && CFile::Rename(partPath, localPath);
        if (!stored)
            CFile::Remove(partPath);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return stored ? 0 : -1;
}
