#include "HttpTransfer.h"
#include "TransferRequest.h"

#include "CFile.h"
#include "Decimal.h"
#include "FileView.h"

#include <algorithm>
#include <string>

namespace {

// A validator goes back to the server in a header line of its own, so it
// is one line of visible text, and no longer than a real one.
bool isUsableValidator(const std::string& validator)
{
    if (validator.empty() || validator.size() > 200 || validator.front() == ' ' || validator.back() == ' ')
        return false;
    return std::all_of(validator.begin(), validator.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

std::string header(HINTERNET request, DWORD query)
{
    char text[256] = {};
    DWORD size = sizeof text;
    return HttpQueryInfoA(request, query, text, &size, nullptr) ? std::string(text) : std::string();
}

// The response's ETag, else its Last-Modified: what If-Range names. A weak
// tag cannot: a server never answers it with a part of the body.
std::string validatorOf(HINTERNET request)
{
    const std::string tag = header(request, HTTP_QUERY_ETAG);
    if (isUsableValidator(tag) && tag.compare(0, 2, "W/") != 0)
        return tag;
    const std::string date = header(request, HTTP_QUERY_LAST_MODIFIED);
    return isUsableValidator(date) ? date : std::string();
}

// Whether a 206 sends the body from byte `from` to its end, and only that:
// "bytes <from>-<last>/<last + 1>".
bool isRestFrom(HINTERNET request, unsigned long long from)
{
    const std::string range = header(request, HTTP_QUERY_CONTENT_RANGE);
    const std::string unit = "bytes ";
    const size_t dash = range.find('-');
    const size_t slash = range.find('/');
    if (range.compare(0, unit.size(), unit) != 0 || dash == std::string::npos || slash == std::string::npos ||
        slash < dash)
        return false;
    const std::optional<uint64_t> first = ParseDecimal(range.substr(unit.size(), dash - unit.size()));
    const std::optional<uint64_t> last = ParseDecimal(range.substr(dash + 1, slash - dash - 1));
    const std::optional<uint64_t> total = ParseDecimal(range.substr(slash + 1));
    return first && last && total && *first == from && *last >= *first && *last + 1 == *total;
}

// The kept bytes through `check`, as if they had just arrived: read where
// they are stored, a mebibyte at a time.
bool takeKept(const CString& path, unsigned long long size, BodyCheck& check)
{
    constexpr size_t kPiece = 1024 * 1024;
    FileView view;
    if (!view.Open(path) || view.Length() != std::optional<uint64_t>(size))
        return false;
    for (unsigned long long offset = 0; offset < size;) {
        const size_t length = static_cast<size_t>(std::min<unsigned long long>(kPiece, size - offset));
        const char* bytes = view.Bytes(offset, length);
        if (bytes == nullptr || !check.Take(bytes, static_cast<DWORD>(length)))
            return false;
        offset += length;
        check.Stored(path, offset);
    }
    return true;
}

bool isCut(TransferReport::End end)
{
    using End = TransferReport::End;
    return end == End::ReadFailed || end == End::TooSlow || end == End::WrongLength;
}

}  // namespace

int DownloadUrlKeepingCuts(CString url, CString localPath, CString keepPath, const KeptBody& kept,
                           const KeepingStarts& starts, BodyCheck& check, TransferReport* report)
{
    ReportedTransfer transfer(report);
    TransferReport& outcome = transfer.report();
    HINTERNET session = OpenInternetSession();
    if (session == NULL)
        return -1;
    HINTERNET request = NULL;
    bool goingOn = false;
    if (kept.size > 0 && isUsableValidator(kept.validator)) {
        const std::string ask =
            "Range: bytes=" + std::to_string(kept.size) + "-\r\nIf-Range: " + kept.validator + "\r\n";
        request = OpenTransferRequest(session, url, outcome, ask);
        goingOn = request != NULL && outcome.status == 206 && isRestFrom(request, kept.size);
        if (request != NULL && outcome.status == 206 && !goingOn) {
            InternetCloseHandle(request);
            request = NULL;
        }
        // No answer: the kept bytes wait for a later transfer.
        if (request == NULL && outcome.status != 206 && outcome.status != 416) {
            InternetCloseHandle(session);
            return -1;
        }
    }
    if (request == NULL)
        request = OpenTransferRequest(session, url, outcome);
    if (request == NULL) {
        InternetCloseHandle(session);
        return -1;
    }

    CFile file;
    bool opened = false;
    bool keepable = true;
    if (goingOn) {
        opened = file.Open(keepPath, CFile::modeWrite | CFile::modeNoTruncate) && takeKept(keepPath, kept.size, check);
        outcome.continuedFrom = kept.size;
    } else {
        const std::string validator = validatorOf(request);
        keepable = !validator.empty();
        opened = starts(validator) && file.Open(keepPath, CFile::modeCreate | CFile::modeWrite);
    }
    bool stored = false;
    if (opened) {
        const bool complete =
            ReceiveIntoFile(request, kNoSizeLimit, file, keepPath, outcome.continuedFrom, check, outcome);
        const bool passed = check.Passed(complete);
        stored = passed && CFile::Rename(keepPath, localPath);
        if (complete && !stored)
            outcome.end = TransferReport::End::NotStored;
        if (!stored && !(keepable && isCut(outcome.end)))
            CFile::Remove(keepPath);
    } else {
        outcome.error = GetLastError();
        check.Passed(false);
        outcome.end = TransferReport::End::NotStored;
        file.Close();
        CFile::Remove(keepPath);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(session);
    return stored ? 0 : -1;
}
