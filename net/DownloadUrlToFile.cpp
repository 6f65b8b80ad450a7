#include "HttpTransfer.h"
#include "TransferRequest.h"

#include "CFile.h"

#include <vector>

namespace {

// Reads the whole body into `file`; false on a failed read or write, or a
// body cut short.
bool CopyBody(HINTERNET request, CFile& file)
{
    std::vector<char> buffer(kTransferBufferSize, '\0');
    unsigned long long received = 0;
    for (;;) {
        DWORD count = 0;
        if (!InternetReadFile(request, buffer.data(), kTransferReadSize, &count))
            return false;
        if (count == 0)
            return IsWholeBody(request, received);
        if (!file.Write(buffer.data(), count))
            return false;
        received += count;
    }
}

}  // namespace

int DownloadUrlToFile(CString url, CString localPath)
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
        bool complete = CopyBody(request, file);
        bool closed = file.Close();
        stored = complete && closed && CFile::Rename(partPath, localPath);
        if (!stored)
            CFile::Remove(partPath);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return stored ? 0 : -1;
}
