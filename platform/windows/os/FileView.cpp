// FileView on Windows: file_ holds a HANDLE opened for reading beside the
// writer's (CFile shares reading), INVALID_HANDLE_VALUE while closed. Each
// view (view_, viewLength_ bytes) comes from a mapping of the file as long
// as it is then, so that a file still growing can be mapped up to what is
// stored. Windows refuses to cut a file while a view of it is mapped, and a
// view past the end of a file cut before it is refused, so a view never
// shows bytes that are gone.
#include "FileView.h"

#include "win32_api.h"

namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

const intptr_t kClosed = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

}  // namespace

FileView::FileView() : file_(kClosed) {}

FileView::~FileView() { Close(); }

bool FileView::Open(const char* path)
{
    Close();
    // Shared for writing too: the writer's handle stays open.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    file_ = reinterpret_cast<intptr_t>(file);
    return file != INVALID_HANDLE_VALUE;
}

std::optional<uint64_t> FileView::Length() const
{
    LARGE_INTEGER length;
    if (file_ == kClosed || !GetFileSizeEx(Handle(file_), &length))
        return std::nullopt;
    return static_cast<uint64_t>(length.QuadPart);
}

const char* FileView::Bytes(uint64_t offset, size_t length)
{
    Release();
    if (file_ == kClosed || length == 0)
        return nullptr;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uint64_t granularity = system.dwAllocationGranularity;
    const uint64_t start = offset / granularity * granularity;
    const size_t lead = static_cast<size_t>(offset - start);
    HANDLE mapping = CreateFileMappingA(Handle(file_), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == NULL)
        return nullptr;
    // The view keeps the mapping alive.
    void* mapped = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32), static_cast<DWORD>(start),
                                 lead + length);
    CloseHandle(mapping);
    if (mapped == nullptr)
        return nullptr;
    view_ = mapped;
    viewLength_ = lead + length;
    return static_cast<const char*>(mapped) + lead;
}

void FileView::Release()
{
    if (view_ != nullptr)
        UnmapViewOfFile(view_);
    view_ = nullptr;
    viewLength_ = 0;
}

void FileView::Close()
{
    Release();
    if (file_ != kClosed)
        CloseHandle(Handle(file_));
    file_ = kClosed;
}
