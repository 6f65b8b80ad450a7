// FileView on Linux: file_ holds a read-only file descriptor, -1 while
// closed; a view is an mmap of the pages that hold the bytes asked for.
#include "FileView.h"

#include "native_path.h"

#include <fcntl.h>
#include <sys/mman.h>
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
    Unmap();
    if (file_ < 0 || length == 0)
        return nullptr;
    static const uint64_t pageSize = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const uint64_t start = offset / pageSize * pageSize;
    const size_t lead = static_cast<size_t>(offset - start);
    // Populated at once: one call maps every page of the view, where faults
    // would map a few at a time.
    void* mapped = ::mmap(nullptr, lead + length, PROT_READ, MAP_SHARED | MAP_POPULATE, static_cast<int>(file_),
                          static_cast<off_t>(start));
    if (mapped == MAP_FAILED)
        return nullptr;
    mapped_ = mapped;
    mappedLength_ = lead + length;
    return static_cast<const char*>(mapped) + lead;
}

void FileView::Unmap()
{
    if (mapped_ != nullptr)
        ::munmap(mapped_, mappedLength_);
    mapped_ = nullptr;
    mappedLength_ = 0;
}

void FileView::Close()
{
    Unmap();
    if (file_ >= 0)
        ::close(static_cast<int>(file_));
    file_ = -1;
}
