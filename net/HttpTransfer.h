// HTTP GET of one URL, read to the end of its body. Each call opens and
// closes its own handles; nothing is cached or retried. The connection a
// call used stays in the platform's pool when its body was read to the end,
// so a later call to the same server may take it (the platform sends a
// request again only when the pooled connection turns out to be closed).
// Both block and are meant for the worker thread; a transfer that stays too
// slow fails (TransferLimits.h). Given a report, each fills it in as it goes.
#pragma once

#include "BodyCheck.h"
#include "CString.h"
#include "TransferLimits.h"
#include "win32_api.h"

#include <functional>
#include <string>
#include <vector>

// What one transfer did, for the caller to report: the run's log shows it
// (TransferCauses.h puts it in words).
struct TransferReport {
    enum class End {
        Complete,          // the whole body arrived and was taken
        NoResponse,        // no session, no connection, or no HTTP response
        ErrorStatus,       // a status of 400 or above
        LengthInDoubt,     // a Content-Length that could not be trusted
        TooLong,           // longer than the transfer's limit, announced or sent
        ReadFailed,        // the connection failed or timed out under a read
        TooSlow,           // below the minimum speed (TransferLimits.h)
        Silent,            // no byte for kMaxSilenceMs (TransferLimits.h)
        WrongLength,       // not the length the response announced: cut short
        NotStored,         // the body could not be written where it belongs
        TooManyRedirects,  // more than kMaxRedirects in a row
        RedirectToHttp,    // an https request redirected to plain http: not followed
        UnknownEncoding,   // a Content-Encoding other than gzip or deflate
    };
    // A response that sent the request on elsewhere.
    struct Redirect {
        std::string from;
        DWORD status;
        std::string to;  // where it led, resolved against `from`
    };
    End end = End::NoResponse;
    DWORD status = 0;              // the response's HTTP status; 0 when none came
    unsigned long long bytes = 0;  // body bytes received
    unsigned long long continuedFrom = 0;  // kept bytes the body went on from (206); 0 for a whole body
    DWORD elapsedMs = 0;           // from the call to its return
    DWORD error = 0;               // the platform's error code after the call that failed (a
                                   // WinInet call, or the write of a body not stored); 0 for none
    std::string detail;            // the platform's own text of the error, or the encoding refused
    std::vector<Redirect> redirects;  // in the order followed
    std::string url;               // where the last response came from: the URL asked, or the last redirect's
};

// An internet session named "Agent<ms counter>", using the system's proxy
// configuration and decoding bodies in gzip or deflate, or NULL.
HINTERNET OpenInternetSession();

// The body as text (each read's bytes up to its first NUL), or "Error"
// when the transfer fails, the server answers with a status of 400 or
// above, or the body is longer than kMaxTextBytes. An empty body gives the
// empty text. Asks for the body in gzip.
CString FetchUrlText(CString url, TransferReport* report = nullptr);

// Stores the body at `localPath`: 0 once the whole body is there, -1
// otherwise, and -1 for a body longer than `maxBytes`. The file is replaced
// in one step only after a complete transfer, so a failure leaves an
// existing file as it was.
int DownloadUrlToFile(CString url, CString localPath, unsigned long long maxBytes = kNoSizeLimit,
                      TransferReport* report = nullptr);

// As above, and the body reaches `localPath` only when `check`
// (BodyCheck.h) took every byte and passed it: a body it stops or refuses
// leaves nothing behind.
int DownloadUrlToFile(CString url, CString localPath, unsigned long long maxBytes, BodyCheck& check,
                      TransferReport* report = nullptr);

// As above, for a text that travels at a fraction of its size compressed:
// asks for the body in gzip.
int DownloadTextToFile(CString url, CString localPath, unsigned long long maxBytes, BodyCheck& check,
                       TransferReport* report = nullptr);

// A body kept from a transfer that was cut off, for a later one to go on
// with.
struct KeptBody {
    unsigned long long size = 0;  // the bytes kept; 0 for none: the whole body is asked for
    std::string validator;        // of the response they came from: its ETag, else its Last-Modified
};

// Told, when a body starts anew and before any of it is kept, the
// validator of its response (empty when it names none). False fails the
// transfer.
using KeepingStarts = std::function<bool(const std::string& validator)>;

// As above, for a file worth going on with after a cut: the body is kept
// at `keepPath` as it arrives, renamed to `localPath` once complete and
// passed, and left where it is when the transfer is cut off (a failed
// read, too slow, cut short) after a response that named a validator.
// With bytes kept at `keepPath`, asks for the rest with
// "Range: bytes=<size>-" and "If-Range: <validator>": a 206 of exactly the
// rest goes on from them, `check` taking the kept bytes first, read from
// where they are; a 200 is a whole body that starts over; a 416, or a 206
// of anything else, starts over with a request for the whole body. No
// response keeps the kept bytes for a later transfer. A body that the
// check refuses, or whose file cannot be written, is not kept.
int DownloadUrlKeepingCuts(CString url, CString localPath, CString keepPath, const KeptBody& kept,
                           const KeepingStarts& starts, BodyCheck& check, TransferReport* report = nullptr);
