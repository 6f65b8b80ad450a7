#include "RunLog.h"

#include "TransferCauses.h"

#include <algorithm>
#include <ctime>

#include "RunPaths.h"

namespace {

// Percent escapes, as in a URL, leave a Windows path as it is: "C:\Temp\"
// reads as it would be typed. A phrase of the program's own keeps its '%'
// ("rollout 10 %"): only a value's escapes are read back.
void appendEscaped(std::string& out, const char* bytes, size_t count, bool keepPercent = false)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && (byte != '%' || keepPercent) && byte != '"') {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
}

std::string joined(std::initializer_list<LogPart> parts)
{
    std::string line;
    for (const LogPart& part : parts)
        line += part.text();
    return line;
}

}  // namespace

LogPart::LogPart(const char* phrase)
{
    appendEscaped(text_, phrase, std::char_traits<char>::length(phrase), true);
}

LogPart::LogPart(const CString& value)
{
    const std::string& bytes = value.str();
    text_ = "\"";
    appendEscaped(text_, bytes.data(), std::min(bytes.size(), kMaxQuotedBytes));
    text_ += "\"";
    if (bytes.size() > kMaxQuotedBytes)
        text_ += "... (" + std::to_string(bytes.size()) + " bytes in all)";
}

void RunLog::Start(const CString& tempDirectory)
{
    if (!IsUsableTempDirectory(tempDirectory))
        return;
    // Made anew (CFile.h): a link standing in the log's place is taken
    // away rather than followed, and a log this run cannot write leaves no
    // log of an earlier run to pass for this one's.
    if (!file_.Open(RunLogPath(tempDirectory), CFile::modeCreate | CFile::modeWrite))
        return;
    open_ = true;
    start_ = timeGetTime();
    char date[64] = {};
    const std::time_t now = std::time(nullptr);
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", utc);
    Line({"TAVROUpdate run, ", date});
}

void RunLog::Line(std::initializer_list<LogPart> parts)
{
    if (full_)
        return;
    const std::string line = joined(parts);
    if (written_ + line.size() + 2 > kMaxLogBytes) {
        full_ = true;
        write("... later lines left out: the log has reached its limit");
        return;
    }
    write(line);
}

void RunLog::Request(const CString& url, const TransferReport& report)
{
    using End = TransferReport::End;
    // A redirect not followed shows on the line of the response that made it.
    const bool refused =
        (report.end == End::RedirectToHttp || report.end == End::TooManyRedirects) && !report.redirects.empty();
    const size_t followed = report.redirects.size() - (refused ? 1 : 0);
    for (size_t i = 0; i < followed; ++i) {
        const TransferReport::Redirect& hop = report.redirects[i];
        Line({"GET ", CString(hop.from.c_str()), ": status ", hop.status, ", redirected to ", CString(hop.to.c_str())});
    }
    const CString answered = report.url.empty() ? url : CString(report.url.c_str());
    const std::string elapsed = std::to_string(report.elapsedMs) + " ms";
    if (report.status == 0) {
        Line({"GET ", answered, ": ", TransferFailure(report).c_str(), ", ", elapsed.c_str()});
        return;
    }
    std::string outcome = "status " + std::to_string(report.status) + ", " + std::to_string(report.bytes) + " bytes";
    if (report.continuedFrom > 0)
        outcome += ", on from " + std::to_string(report.continuedFrom) + " kept bytes";
    if (refused) {
        Line({"GET ", answered, ": status ", report.status, ", redirected to ", CString(report.redirects.back().to.c_str()),
              ", ", elapsed.c_str(), ", failed: ", TransferFailure(report).c_str()});
        return;
    }
    outcome += ", " + elapsed;
    if (report.end != End::Complete)
        outcome += ", failed: " + TransferFailure(report);
    Line({"GET ", answered, ": ", outcome.c_str()});
}

void RunLog::End(const char* outcome, std::initializer_list<LogPart> why)
{
    write(std::string("end: ") + outcome + ": " + joined(why) + " (after " + std::to_string(timeGetTime() - start_) +
          " ms)");
    if (open_)
        file_.Close();
    open_ = false;
}

void RunLog::write(const std::string& line)
{
    if (!open_)
        return;
    // One write per line: a log cut off by the process's end still ends
    // at a line's end, or in the line that was being written.
    const std::string whole = line + "\r\n";
    if (!file_.Write(whole.data(), static_cast<UINT>(whole.size()))) {
        file_.Close();
        open_ = false;
        return;
    }
    written_ += whole.size();
}
