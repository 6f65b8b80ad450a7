// The run's log, "TAVROUpdate.log" in the temporary directory, or beside
// the version record where others may write the temporary directory
// (RunPaths.h): what support
// asks for first. It holds one run, the last, line by line as it happens:
// where the run works, every request with its status, size and time, the
// endpoint's reply, each decision, and why the run ended.
//
// It is plain ASCII in CRLF lines whatever comes from the network: in a
// value, every byte outside printable ASCII, and '%' and '"', is written as
// '%' and two hex digits, as in a URL (a line break is "%0D%0A"), so no
// reply or URL can make a line of its own or end its quotes early; each
// quoted value shows at most kMaxQuotedBytes of its text. The log stops
// growing at kMaxLogBytes, but for a line saying so and the end line, so
// that it holds the run's end however long the run.
//
// A log that cannot be written is no failure: the calls go on doing
// nothing, and the run is the same with or without it.
#pragma once

#include <initializer_list>
#include <string>
#include <type_traits>

#include "CFile.h"
#include "HttpTransfer.h"
#include "framework.h"

constexpr size_t kMaxQuotedBytes = 512;

constexpr size_t kMaxLogBytes = 1024 * 1024;

// One piece of a line: a phrase of the program's own, escaped but for its
// '%' and not quoted; a CString from the run, quoted; or a number.
class LogPart {
public:
    LogPart(const char* phrase);
    LogPart(const CString& value);
    template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
    LogPart(Number number) : text_(std::to_string(number))
    {
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class RunLog {
public:
    // Begins this run's log, emptying the last run's, with a line that
    // dates it. Written as the run goes rather than renamed into place at
    // its end, so that a run that hangs or is killed leaves its own log up
    // to the step it was in, never the run before's. No log without a usable
    // temporary directory (IsUsableTempDirectory): it would land in the
    // install directory.
    void Start(const CString& tempDirectory);

    void Line(std::initializer_list<LogPart> parts);
    // `GET "url": status 200, 1234 bytes, 56 ms` and how it failed, or
    // `GET "url": no response (why), 56 ms` (TransferCauses.h); before it,
    // `GET "url": status 302, redirected to "url"` for each redirect
    // followed. The last line names the URL the response came from.
    void Request(const CString& url, const TransferReport& report);
    // The last line, `end: OUTCOME: WHY (after N ms)`; the log is closed.
    void End(const char* outcome, std::initializer_list<LogPart> why);

private:
    void write(const std::string& line);

    CFile file_;
    bool open_ = false;
    bool full_ = false;
    size_t written_ = 0;
    DWORD start_ = 0;
};
