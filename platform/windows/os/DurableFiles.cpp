// The installation's file operations on Windows: each copy is flushed as it
// is written and each move is made write-through, so the two calls that
// make work durable have nothing left to do.
#include "DurableFiles.h"

#include "EndAtFileStep.h"
#include "win32_api.h"

namespace {

// Tests end the process at a chosen operation (EndAtFileStep.h); 0: never.
LONG stepToEndAt = 0;
LONG stepsTaken = 0;

void countStep()
{
    const LONG step = InterlockedIncrement(&stepsTaken);
    if (stepToEndAt != 0 && step == stepToEndAt)
        TerminateProcess(GetCurrentProcess(), platform_testing::kEndedAtFileStep);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now, so that a failed close is seen.
    bool close()
    {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != FALSE;
    }

private:
    HANDLE handle_;
};

bool writeAll(HANDLE file, const char* data, DWORD count)
{
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, count, &written, nullptr) || written == 0)
            return false;
        data += written;
        count -= written;
    }
    return true;
}

bool copyBytes(HANDLE from, HANDLE to)
{
    static thread_local char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(from, buffer, sizeof buffer, &count, nullptr))
            return false;
        if (count == 0)
            return true;
        if (!writeAll(to, buffer, count))
            return false;
    }
}

HANDLE openForWriting(const CString& path, DWORD disposition)
{
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

namespace platform_testing {

void EndProcessAtFileStep(LONG step) { stepToEndAt = step; }

}  // namespace platform_testing

namespace durable {

PathKind KindOf(const CString& path)
{
    countStep();
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
    }
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return PathKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Directory;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? PathKind::ReadOnlyFile : PathKind::File;
}

bool ReadSmallFile(const CString& path, std::string& bytes)
{
    countStep();
    Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.valid())
        return false;
    bytes.clear();
    char buffer[4096];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr))
            return false;
        if (count == 0)
            return true;
        bytes.append(buffer, count);
    }
}

bool WriteSmallFile(const CString& path, const std::string& bytes)
{
    countStep();
    Handle file(openForWriting(path, CREATE_ALWAYS));
    return file.valid() && writeAll(file.get(), bytes.data(), static_cast<DWORD>(bytes.size())) &&
           FlushFileBuffers(file.get()) && file.close();
}

bool PlaceCopy(const CString& source, const CString& target)
{
    countStep();
    Handle from(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!from.valid())
        return false;
    Handle to(openForWriting(target, CREATE_NEW));
    if (!to.valid())
        return false;
    if (copyBytes(from.get(), to.get()) && FlushFileBuffers(to.get()) && to.close())
        return true;
    if (to.valid())
        to.close();
    DeleteFileA(target);
    return false;
}

bool MakeCopiesDurable(const CString&)
{
    countStep();
    return true;
}

bool MoveReplacing(const CString& from, const CString& to)
{
    countStep();
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool MakeMovesDurable(const CString&)
{
    countStep();
    return true;
}

bool FlushFile(const CString& path)
{
    countStep();
    Handle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() && FlushFileBuffers(file.get());
}

bool RemoveFile(const CString& path)
{
    countStep();
    return DeleteFileA(path) != FALSE;
}

}  // namespace durable
