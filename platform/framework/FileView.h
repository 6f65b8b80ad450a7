// FileView: read-only views of a file that this process may still be
// writing through another handle (a CFile). A view shows the file's bytes
// where the system keeps them, without copying them out. Meant for a file
// of the process's own, in a directory of its own: as with any mapped
// file, reading a view of bytes that someone else cut from the file ends
// the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class FileView {
public:
    FileView();
    ~FileView();  // lets go of the view and the file
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    bool Open(const char* path);
    // The file's length now; nullopt when it is not open.
    std::optional<uint64_t> Length() const;
    // The bytes [offset, offset + length) of the file, all of which must
    // already be stored (an unstored byte may not read as written); nullptr
    // when the system cannot map them. Valid until the next Bytes or Close.
    const char* Bytes(uint64_t offset, size_t length);
    void Close();

private:
    void Unmap();

    intptr_t file_;
    void* mapped_ = nullptr;  // the view's start, aligned down as the system needs
    size_t mappedLength_ = 0;
};
