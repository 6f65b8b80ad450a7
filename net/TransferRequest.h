// The request both transfer operations send, and how both read its body.
#pragma once

#include "CFile.h"
#include "CString.h"
#include "HttpTransfer.h"
#include "win32_api.h"

#include <functional>
#include <string>

// Every read asks for at most this much, into a buffer of kTransferBufferSize.
constexpr DWORD kTransferReadSize = 16384;
constexpr size_t kTransferBufferSize = 65536;

// Asks for a body in gzip: for texts, which travel at a fraction of their
// size so. Files are compressed already (or offered so by the list).
const char kAcceptGzip[] = "Accept-Encoding: gzip\r\n";

// GET `url` on `session`, uncached, accepting anything, following up to
// kMaxRedirects redirects (301, 302, 303, 307, 308 with a Location) one by
// one. NULL when it cannot be opened, when an https request is redirected
// to http (refused before the plain request goes out), after too many
// redirects, or when the status is 400 or above (the error page is not the
// resource); the session stays open either way, unless no response came
// within the longest silence: then the watchdog closed it, and `session`
// is NULL. `report` gets each
// redirect, the URL and status of the last response, and the end and the
// platform's error of a request that does not open.
// `extraHeaders`: more request header lines, each ending in CR LF.
HINTERNET OpenTransferRequest(HINTERNET& session, const CString& url, TransferReport& report,
                              const std::string& extraHeaders = std::string());

// Where the body goes, a read's bytes at a time; false when it cannot take
// them, which fails the transfer.
using BodySink = std::function<bool(const char* bytes, DWORD count)>;

// Reads the whole body of `request` into `sink`; true once all of it has
// arrived and been taken. A body in gzip or deflate arrives decoded; one
// in another encoding fails the transfer, which names it. The transfer
// fails when the body grows past `maxBytes`, when it arrives slower than
// the minimum speed or stops for the longest silence (TransferLimits.h,
// TransferWatchdog.h), or when it is not the length the response announced:
// WinInet ends a body that the connection cut short as it ends a complete
// one. `report` gets the bytes received, how the body ended and the
// platform's error. A request that the watchdog closed is set to NULL.
bool ReadBody(HINTERNET& request, unsigned long long maxBytes, const BodySink& sink, TransferReport& report);

// Reads the whole body of `request` (as ReadBody does, up to `maxBytes`)
// through `check` into `file`, open for writing at `path` and holding
// `kept` bytes that `check` has taken already, and closes the file.
// Whether the whole body arrived and is stored there: `check` is asked
// next whether it passed.
bool ReceiveIntoFile(HINTERNET& request, unsigned long long maxBytes, CFile& file, const CString& path,
                     unsigned long long kept, BodyCheck& check, TransferReport& report);

// The report a transfer fills: the caller's, or a scratch one when the
// caller wants none. It starts afresh, and its elapsed time is set when the
// transfer returns.
class ReportedTransfer {
public:
    explicit ReportedTransfer(TransferReport* report) : report_(report ? *report : scratch_), start_(timeGetTime())
    {
        report_ = TransferReport();
    }
    ~ReportedTransfer() { report_.elapsedMs = timeGetTime() - start_; }
    ReportedTransfer(const ReportedTransfer&) = delete;
    ReportedTransfer& operator=(const ReportedTransfer&) = delete;

    TransferReport& report() { return report_; }

private:
    TransferReport scratch_;
    TransferReport& report_;
    const DWORD start_;
};
