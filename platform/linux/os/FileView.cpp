// FileView on Linux: file_ holds a read-only file descriptor, -1 while
// closed; a view is the bytes read into a buffer of the view's own (view_,
// viewLength_ bytes), kept for the next view. Read rather than mapped: a
// mapped page that someone cuts from the file meanwhile raises SIGBUS when
// it is touched, where a read simply comes back short. The buffer is
// anonymous memory in huge pages where the system has them: a patch's base
// of 256 MiB is one view, and faulting in its 65,536 small pages cost eight
// times the read itself. A view smaller than a huge page comes from the
// heap: a mapping made and unmade for each of 50,000 small installed files
// cost more than hashing them.
#include "FileView.h"

#include "native_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each read of a view: a mebibyte, which the huge pages take as they come.
constexpr size_t kReadStep = 1024 * 1024;

// A view this long or longer is mapped in huge pages; a shorter one is
// heap memory. Which one a buffer is follows from its length alone.
constexpr size_t kHugePage = 2 * 1024 * 1024;

void* newBuffer(size_t length)
{
    if (length < kHugePage)
        return std::malloc(length);
    void* buffer = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED)
        return nullptr;
    ::madvise(buffer, length, MADV_HUGEPAGE);
    return buffer;
}

void freeBuffer(void* buffer, size_t length)
{
    if (length < kHugePage)
        std::free(buffer);
    else
        ::munmap(buffer, length);
}

}  // namespace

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
        void* buffer = newBuffer(length);
        if (buffer == nullptr)
            return nullptr;
        view_ = buffer;
        viewLength_ = length;
    }
    char* const buffer = static_cast<char*>(view_);
    for (size_t done = 0; done < length;) {
        const ssize_t got = ::pread(static_cast<int>(file_), buffer + done, std::min(kReadStep, length - done),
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
    if (view_ != nullptr)
        freeBuffer(view_, viewLength_);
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
