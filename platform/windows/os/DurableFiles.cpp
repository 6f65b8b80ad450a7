// The installation's file operations on Windows: each copy is flushed as it
// is written and each move is made write-through, so the two calls that
// make work durable have nothing left to do.
#include "DurableFiles.h"

#include "EndAtFileStep.h"
#include "win32_api.h"

namespace {

// Tests end the process at a chosen operation, and have each operation
// logged (EndAtFileStep.h); 0 and empty: never.
LONG stepToEndAt = 0;
// Counts every operation from the start of the process, whether or not a test has set a hook.
LONG stepsTaken = 0;
// Plain bytes, set before any constructor of the program may have run.
char stepLog[MAX_PATH] = {};

// Opens and closes the log for each line, so that what was logged is in the file even when the
// process is ended at a later step. A log that cannot be opened or written is ignored, and the
// file operation goes on as it would without one.
void logStep(const char* operation, const CString& path)
{
    HANDLE log = CreateFileA(stepLog, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    const std::string line = std::string(operation) + " " + path.str() + "\n";
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

// Called first in each operation, before it touches the file system. The increment returns the new
// count, so with stepToEndAt at 3 two operations run and the third ends the process with nothing
// of it done. The ended step is not logged, because the check comes before the log.
void countStep(const char* operation, const CString& path)
{
    const LONG step = InterlockedIncrement(&stepsTaken);
    if (stepToEndAt != 0 && step == stepToEndAt)
        TerminateProcess(GetCurrentProcess(), platform_testing::kEndedAtFileStep);
    if (stepLog[0] != '\0')
        logStep(operation, path);
}

// Owns one handle from CreateFileA, which reports failure as INVALID_HANDLE_VALUE and not as null.
// Copying is forbidden because two owners would close the same handle twice.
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
        // Given up before the close, so that the destructor does not close it again even when
        // CloseHandle fails.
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
        // A write that succeeds with zero bytes counts as a failure; otherwise the loop would
        // never end.
        if (!WriteFile(file, data, count, &written, nullptr) || written == 0)
            return false;
        data += written;
        count -= written;
    }
    return true;
}

bool copyBytes(HANDLE from, HANDLE to)
{
    // Static to keep 64 KB off the stack, and one for each thread so that copies running side by
    // side do not mix their bytes.
    static thread_local char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(from, buffer, sizeof buffer, &count, nullptr))
            return false;
        // A successful read of zero bytes is the end of the file. An empty source ends here at
        // once and counts as copied.
        if (count == 0)
            return true;
        if (!writeAll(to, buffer, count))
            return false;
    }
}

// Share mode 0: while the handle is open, no one else can open the file, nor can it be deleted by
// name.
HANDLE openForWriting(const CString& path, DWORD disposition)
{
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

namespace platform_testing {

// The count is not restarted: operations done before this call count too, so a step already passed
// ends nothing.
void EndProcessAtFileStep(LONG step) { stepToEndAt = step; }

// Copies the path, so the caller's string need not outlive the call; at most MAX_PATH - 1
// characters are kept.
void LogFileStepsTo(const char* path) { lstrcpynA(stepLog, path, MAX_PATH); }

}  // namespace platform_testing

namespace durable {

PathKind KindOf(const CString& path)
{
    countStep("KindOf", path);
    const DWORD attributes = GetFileAttributesA(path);
    // Only the two "not found" errors mean Missing. Any other failure, such as denied access,
    // gives Other, so that a path which may exist is not taken for a free one.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
    }
    // Tested before the directory bit, since a link to a directory carries both attributes.
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return PathKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Directory;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? PathKind::ReadOnlyFile : PathKind::File;
}

// Volume and file index tell which file it is; size and last write time tell whether it has been
// changed since. Only a plain file has an identity here.
std::optional<FileIdentity> IdentityOf(const CString& path)
{
    countStep("IdentityOf", path);
    // The path itself, never what a reparse point leads to; no access to
    // the file's contents is asked for, so a file held open may be looked at.
    Handle file(CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
        return std::nullopt;
    // Joins two 32-bit halves: high 1 and low 2 give 4294967298. The cast comes first, as a DWORD
    // cannot be shifted by 32.
    const auto join = [](DWORD high, DWORD low) { return static_cast<uint64_t>(high) << 32 | low; };
    return FileIdentity{information.dwVolumeSerialNumber, join(information.nFileIndexHigh, information.nFileIndexLow),
                        join(information.nFileSizeHigh, information.nFileSizeLow),
                        join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)};
}

bool ReadSmallFile(const CString& path, std::string& bytes)
{
    countStep("ReadSmallFile", path);
    Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.valid())
        return false;
    // Cleared only once the file is open: a failed open leaves the caller's string as it was,
    // while a failed read leaves the part read so far.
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
    countStep("WriteSmallFile", path);
    // CREATE_ALWAYS empties a file that already stands there, so its old contents are gone even
    // when a later step fails. True means written, flushed and closed.
    Handle file(openForWriting(path, CREATE_ALWAYS));
    return file.valid() && writeAll(file.get(), bytes.data(), static_cast<DWORD>(bytes.size())) &&
           FlushFileBuffers(file.get()) && file.close();
}

bool CreateSmallFile(const CString& path, const std::string& bytes)
{
    countStep("CreateSmallFile", path);
    // CREATE_NEW fails on anything at the name, a reparse point included.
    Handle file(openForWriting(path, CREATE_NEW));
    if (!file.valid())
        return false;
    if (writeAll(file.get(), bytes.data(), static_cast<DWORD>(bytes.size())) && FlushFileBuffers(file.get()) &&
        file.close())
        return true;
    // Must be closed before the deletion, because a handle opened with share mode 0 blocks it. If
    // close() was what failed, the handle is already given up and valid() is false.
    if (file.valid())
        file.close();
    DeleteFileA(path);
    return false;
}

bool PlaceCopy(const CString& source, const CString& target, const CString&)
{
    countStep("PlaceCopy", target);
    Handle from(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!from.valid())
        return false;
    // CREATE_NEW refuses a target that exists, so the deletion below can only remove a file this
    // call made.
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

bool MakeCopiesDurable(const CString& directory)
{
    countStep("MakeCopiesDurable", directory);
    return true;
}

bool MoveReplacing(const CString& from, const CString& to)
{
    countStep("MoveReplacing", from + " -> " + to);
    // Replaces a file at the new name. Without MOVEFILE_COPY_ALLOWED a move to another volume
    // fails instead of turning into a copy.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool MakeMovesDurable(const CString& directory)
{
    countStep("MakeMovesDurable", directory);
    return true;
}

bool FlushFile(const CString& path)
{
    countStep("FlushFile", path);
    // FlushFileBuffers needs a handle with write access, though nothing is written here; a
    // read-only file therefore gives false.
    Handle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() && FlushFileBuffers(file.get());
}

bool RemoveFile(const CString& path)
{
    countStep("RemoveFile", path);
    return DeleteFileA(path) != FALSE;
}

}  // namespace durable
