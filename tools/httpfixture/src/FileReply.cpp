#include "httpfixture/Reply.h"

#include "Exchange.h"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace httpfixture {

namespace {

constexpr size_t kReadSize = 65536;

// Owned by the content provider, so the descriptor is closed however the
// response ends: sent, cut short, or never sent.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor), buffer(kReadSize) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd;
    std::vector<char> buffer;
};

}  // namespace

Reply Reply::File(std::string path)
{
    return Reply([path = std::move(path)](Exchange& exchange) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            exchange.response.status = 404;
            exchange.response.set_content("Not Found", "text/plain");
            return;
        }
        auto file = std::make_shared<OpenFile>(fd);
        exchange.response.set_content_provider(
            static_cast<size_t>(status.st_size), "application/octet-stream",
            [file](size_t offset, size_t length, httplib::DataSink& sink) {
                const ssize_t count = ::pread(file->fd, file->buffer.data(), std::min(length, kReadSize),
                                              static_cast<off_t>(offset));
                // A file that shrank or failed to read ends the connection,
                // so the client sees a body shorter than announced.
                return count > 0 && sink.write(file->buffer.data(), static_cast<size_t>(count));
            });
    });
}

}  // namespace httpfixture
