// FileView: read-only views of a file that this process may still be
// writing through another handle (a CFile), or that anyone else may change
// or cut meanwhile (an installed file, a patch's base). A view that asks
// for bytes the file no longer holds is refused (nullptr), never a signal:
// to a caller, a file cut while it is read is a file that cannot be read.
// Each platform reads or maps the bytes as it can do so soundly.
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
    // when the system cannot read them or the file is shorter now. Valid
    // until the next Bytes or Close.
    const char* Bytes(uint64_t offset, size_t length);
    void Close();

private:
    void Release();

    intptr_t file_;
    void* view_ = nullptr;  // what holds the view's bytes, as the platform keeps them
    size_t viewLength_ = 0;
};
