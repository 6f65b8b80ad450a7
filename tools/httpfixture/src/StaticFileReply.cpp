#include "httpfixture/Reply.h"

#include "Exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace httpfixture {

namespace {

constexpr size_t kReadSize = 65536;

struct OpenFile {
    explicit OpenFile(const std::string& path) : stream(path, std::ios::binary), buffer(kReadSize) {}

    std::ifstream stream;
    std::vector<char> buffer;
};

// Seconds since 1970 of a file time. The file clock's epoch lies a whole
// number of seconds from the system clock's, so the offset is taken once,
// rounded, and every time of one file converts alike.
int64_t UnixSeconds(fs::file_time_type time)
{
    using namespace std::chrono;
    static const seconds offset = round<seconds>(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()) -
                                                 duration_cast<nanoseconds>(fs::file_time_type::clock::now().time_since_epoch()));
    return floor<seconds>(time.time_since_epoch()).count() + offset.count();
}

// "Sun, 06 Nov 1994 08:49:37 GMT", by the civil calendar alone, so that no
// locale or time zone of the machine takes part.
std::string HttpDate(int64_t unixSeconds)
{
    static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400;
    const int64_t secondOfDay = unixSeconds - days * 86400;
    // Days to year, month and day (H. Hinnant's civil_from_days).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[((days % 7) + 7) % 7],
                  static_cast<int>(day), kMonths[month - 1], static_cast<long long>(year),
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return text;
}

// nginx's entity tag of a static file: its time and size in hex.
std::string EntityTag(int64_t unixSeconds, uintmax_t size)
{
    char text[64];
    std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<unsigned long long>(unixSeconds),
                  static_cast<unsigned long long>(size));
    return text;
}

struct ByteRange {
    uintmax_t first;
    uintmax_t last;
};

std::optional<uintmax_t> Decimal(const std::string& text)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// What the Range header asks of a file of `size` bytes. Not `asked`: the
// whole file is sent, as for no header, several ranges or another unit.
// Asked without a `range`: none of the file can be sent, 416.
struct RangeAnswer {
    bool asked = false;
    std::optional<ByteRange> range;
};

RangeAnswer ReadRange(const std::string& header, uintmax_t size)
{
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0 || header.find(',') != std::string::npos)
        return {};
    const std::string range = header.substr(prefix.size());
    const size_t dash = range.find('-');
    if (dash == std::string::npos)
        return {};
    const std::string from = range.substr(0, dash);
    const std::string to = range.substr(dash + 1);
    if (from.empty()) {  // the last N bytes
        const std::optional<uintmax_t> count = Decimal(to);
        if (!count)
            return {};
        if (*count == 0 || size == 0)
            return {true, std::nullopt};
        return {true, ByteRange{size - std::min(*count, size), size - 1}};
    }
    const std::optional<uintmax_t> first = Decimal(from);
    const std::optional<uintmax_t> last = to.empty() ? std::optional<uintmax_t>(UINTMAX_MAX) : Decimal(to);
    if (!first || !last || *last < *first)
        return {};
    if (*first >= size)
        return {true, std::nullopt};
    return {true, ByteRange{*first, std::min(*last, size - 1)}};
}

// Whether `ifRange` names this version of the file: its entity tag, or
// its Last-Modified date as sent. A weak tag never does, and a date
// written in another form gets the whole file, which is always safe.
bool ValidatorMatches(const std::string& ifRange, const std::string& entityTag, const std::string& lastModified)
{
    return ifRange == entityTag || ifRange == lastModified;
}

}  // namespace

Reply Reply::StaticFile(std::string path) { return StaticFileCutAfter(std::move(path), UINTMAX_MAX); }

Reply Reply::StaticFileCutAfter(std::string path, uint64_t sent)
{
    return Reply([path = std::move(path), sent](Exchange& exchange) {
        auto file = std::make_shared<OpenFile>(path);
        std::error_code error;
        const bool regular = fs::is_regular_file(path, error);
        const uintmax_t size = regular ? fs::file_size(path, error) : 0;
        const fs::file_time_type written = regular && !error ? fs::last_write_time(path, error) : fs::file_time_type{};
        httplib::Response& response = exchange.response;
        if (!file->stream || !regular || error) {
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            return;
        }
        const int64_t seconds = UnixSeconds(written);
        const std::string entityTag = EntityTag(seconds, size);
        const std::string lastModified = HttpDate(seconds);
        response.set_header("ETag", entityTag);
        response.set_header("Last-Modified", lastModified);
        response.set_header("Accept-Ranges", "bytes");

        const httplib::Request& request = exchange.request;
        RangeAnswer answer = ReadRange(request.get_header_value("Range"), size);
        if (answer.asked && request.has_header("If-Range") &&
            !ValidatorMatches(request.get_header_value("If-Range"), entityTag, lastModified))
            answer = {};
        // httplib would cut the body to the request's range itself, before
        // and whatever If-Range says, and a start past the end would give it
        // a broken length: the range is this reply's to answer alone.
        const_cast<httplib::Request&>(request).ranges.clear();
        if (answer.asked && !answer.range) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        const ByteRange range = answer.range.value_or(ByteRange{0, size == 0 ? 0 : size - 1});
        const uintmax_t length = size == 0 ? 0 : range.last - range.first + 1;
        if (answer.range) {
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                     std::to_string(range.last) + "/" + std::to_string(size));
        } else {
            response.status = 200;
        }
        if (length == 0) {
            response.set_content("", "application/octet-stream");
            return;
        }
        const uintmax_t start = range.first;
        response.set_content_provider(
            static_cast<size_t>(length), "application/octet-stream",
            [file, start, sent](size_t offset, size_t count, httplib::DataSink& sink) {
                if (offset >= sent)
                    return false;
                const uint64_t ask = std::min<uint64_t>({count, kReadSize, sent - offset});
                file->stream.seekg(static_cast<std::streamoff>(start + offset));
                file->stream.read(file->buffer.data(), static_cast<std::streamsize>(ask));
                const std::streamsize got = file->stream.gcount();
                // A file that shrank or failed to read ends the connection,
                // so the client sees a body shorter than announced.
                return got > 0 && sink.write(file->buffer.data(), static_cast<size_t>(got));
            });
    });
}

}  // namespace httpfixture

namespace httpfixture {

Reply Reply::RangeRefused(std::string bytes)
{
    return Reply([bytes = std::move(bytes)](Exchange& exchange) {
        const_cast<httplib::Request&>(exchange.request).ranges.clear();
        if (exchange.request.has_header("Range")) {
            exchange.response.status = 416;
            exchange.response.set_header("Content-Range", "bytes */" + std::to_string(bytes.size()));
            return;
        }
        exchange.response.set_content(bytes, "application/octet-stream");
    });
}

}  // namespace httpfixture
