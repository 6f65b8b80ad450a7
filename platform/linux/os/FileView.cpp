// FileView on Linux: file_ holds a read-only file descriptor, -1 while
// closed; a view is the bytes read into a buffer of the view's own (view_,
// viewLength_ bytes), kept for the next view. Read rather than mapped: a
// mapped page that someone cuts from the file meanwhile raises SIGBUS when
// it is touched, where a read simply comes back short.
#include "FileView.h"

#include "native_path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileView::FileView() : file_(-1) {}

FileView::~FileView() { Close(); }

bool FileView::Open(const char* path)
{
    Close();
    file_ = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    return file_ >= 0;
}

std::optional<uint64_t> FileView::Length() const
{
    struct stat status {};
    if (file_ < 0 || ::fstat(static_cast<int>(file_), &status) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

const char* FileView::Bytes(uint64_t offset, size_t length)
{
    if (file_ < 0 || length == 0)
        return nullptr;
    if (length > viewLength_) {
        Release();
        view_ = std::malloc(length);
        if (view_ == nullptr)
            return nullptr;
        viewLength_ = length;
    }
    char* const buffer = static_cast<char*>(view_);
    for (size_t done = 0; done < length;) {
        const ssize_t got = ::pread(static_cast<int>(file_), buffer + done, length - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A failed read, or the end of a file that is shorter now.
        if (got <= 0)
            return nullptr;
        done += static_cast<size_t>(got);
    }
    return buffer;
}

void FileView::Release()
{
    std::free(view_);
    view_ = nullptr;
    viewLength_ = 0;
}

void FileView::Close()
{
    Release();
    if (file_ >= 0)
        ::close(static_cast<int>(file_));
    file_ = -1;
}
