// HTTP GET of one URL, read to the end of its body. Each call opens and
// closes its own handles; nothing is cached or retried. The connection a
// call used stays in the platform's pool when its body was read to the end,
// so a later call to the same server may take it (the platform sends a
// request again only when the pooled connection turns out to be closed).
// Both block and are meant for the worker thread; a transfer that stays too
// slow fails (TransferLimits.h). Given a report, each fills it in as it goes.
#pragma once

#include "CString.h"
#include "TransferLimits.h"
#include "win32_api.h"

// What one transfer did, for the caller to report: the run's log shows it.
struct TransferReport {
    enum class End {
        Complete,       // the whole body arrived and was taken
        NoResponse,     // no session, no connection, or no HTTP response
        ErrorStatus,    // a status of 400 or above
        LengthInDoubt,  // a Content-Length that could not be trusted
        TooLong,        // longer than the transfer's limit, announced or sent
        ReadFailed,     // the connection failed or timed out under a read
        TooSlow,        // below the minimum speed (TransferLimits.h)
        WrongLength,    // not the length the response announced: cut short
        NotStored,      // the body could not be written where it belongs
    };
    End end = End::NoResponse;
    DWORD status = 0;              // the response's HTTP status; 0 when none came
    unsigned long long bytes = 0;  // body bytes received
    DWORD elapsedMs = 0;           // from the call to its return
};

// An internet session named "Agent<ms counter>", using the system's proxy
// configuration, or NULL.
HINTERNET OpenInternetSession();

// The body as text (each read's bytes up to its first NUL), or "Error"
// when the transfer fails, the server answers with a status of 400 or
// above, or the body is longer than kMaxTextBytes. An empty body gives the
// empty text.
CString FetchUrlText(CString url, TransferReport* report = nullptr);

// Stores the body at `localPath`: 0 once the whole body is there, -1
// otherwise, and -1 for a body longer than `maxBytes`. The file is replaced
// in one step only after a complete transfer, so a failure leaves an
// existing file as it was.
int DownloadUrlToFile(CString url, CString localPath, unsigned long long maxBytes = kNoSizeLimit,
                      TransferReport* report = nullptr);

// What a caller checks of a body while it arrives: each read's bytes pass
// through Take before they are written, from the transfer's own buffer,
// and once written they may be read back where they are stored.
class BodyCheck {
public:
    // False stops the transfer at once.
    virtual bool Take(const char* bytes, DWORD count) = 0;
    // The body's first `total` bytes are now stored in the file at `path`
    // (the same path for the whole body), still open for writing. A check
    // that reads nothing back has nothing to do.
    virtual void Stored(const CString& /*path*/, unsigned long long /*total*/) {}
    // Asked once the transfer has ended and the file is closed, before it
    // is renamed or removed; a check that reads the file lets go of it
    // here. Whether the body may appear at its name: never when it did not
    // arrive `complete`.
    virtual bool Passed(bool complete) = 0;

protected:
    ~BodyCheck() = default;
};

// As above, and the body reaches `localPath` only when `check` took every
// byte and passed it: a body it stops or refuses leaves nothing behind.
int DownloadUrlToFile(CString url, CString localPath, unsigned long long maxBytes, BodyCheck& check,
                      TransferReport* report = nullptr);
