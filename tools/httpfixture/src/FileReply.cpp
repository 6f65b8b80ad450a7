#include "httpfixture/Reply.h"

#include "Exchange.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace httpfixture {

namespace {

constexpr size_t kReadSize = 65536;

// Owned by the content provider, so the file is closed however the
// response ends: sent, cut short, or never sent.
struct OpenFile {
    explicit OpenFile(const std::string& path) : stream(path, std::ios::binary), buffer(kReadSize) {}

    std::ifstream stream;
    std::vector<char> buffer;
};

}  // namespace

Reply Reply::File(std::string path)
{
    return Reply([path = std::move(path)](Exchange& exchange) {
        auto file = std::make_shared<OpenFile>(path);
        std::error_code error;
        const bool regular = std::filesystem::is_regular_file(path, error);
        const std::uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
        if (!file->stream || !regular || error) {
            exchange.response.status = 404;
            exchange.response.set_content("Not Found", "text/plain");
            return;
        }
        exchange.response.set_content_provider(
            static_cast<size_t>(size), "application/octet-stream",
            [file](size_t offset, size_t length, httplib::DataSink& sink) {
                file->stream.seekg(static_cast<std::streamoff>(offset));
                file->stream.read(file->buffer.data(), static_cast<std::streamsize>(std::min(length, kReadSize)));
                const std::streamsize count = file->stream.gcount();
                // A file that shrank or failed to read ends the connection,
                // so the client sees a body shorter than announced.
                return count > 0 && sink.write(file->buffer.data(), static_cast<size_t>(count));
            });
    });
}

}  // namespace httpfixture
