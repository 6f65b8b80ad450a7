/*
 * Writes files so that the target's name leads to the old content or to the whole new one, not to
 * a part. Each placing function fills a TemporaryFile, and Place flushes it and renames it over
 * the target; an exception before that removes it. The functions here do not flush the directory
 * that holds the new name: that takes a separate SyncDirectory after placing.
 */
#include "PlacedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace release_server {

namespace {

std::runtime_error Failure(const std::string& what, const fs::path& path)
{
    return std::runtime_error("cannot " + what + " " + path.string() + ": " + std::strerror(errno));
}

// write may take fewer bytes than it was given, so the loop goes on from where it stopped. A
// signal's interruption is tried again; a result of 0 counts as failure, so the loop cannot spin.
void WriteAll(int fd, const char* data, size_t size, const fs::path& path)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw Failure("write", path);
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// A new file beside `target`, removed again unless it was placed.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) : target_(target)
    {
        // Beside the target, because rename cannot cross file systems. For list.ini the pattern is
        // .list.ini.XXXXXX; mkstemp replaces the X's within `name`, so path_ is taken from it
        // afterwards.
        std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0)
            throw Failure("make a file beside", target);
        path_ = name;
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!placed_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void Write(const char* data, size_t size) { WriteAll(fd_, data, size, path_); }

    // mkstemp makes a file only its owner reads; a web server reads it as
    // a user of its own.
    void Place()
    {
        // Flushed before the rename, or a crash could leave the target's name on content that had
        // not reached the disk.
        if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0)
            throw Failure("write", path_);
        // Given up before closing, so that the destructor does not close the descriptor a second
        // time when close reports an error.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw Failure("write", path_);
        if (::rename(path_.c_str(), target_.c_str()) != 0)
            throw Failure("put in place", target_);
        placed_ = true;
    }

private:
    fs::path target_;
    fs::path path_;
    int fd_ = -1;
    bool placed_ = false;
};

}  // namespace

void PlaceText(const fs::path& target, const std::string& bytes)
{
    TemporaryFile file(target);
    file.Write(bytes.data(), bytes.size());
    file.Place();
}

void PlaceCopy(const fs::path& source, const fs::path& target)
{
    PlaceConcatenation({source}, target);
}

void PlaceConcatenation(const std::vector<fs::path>& sources, const fs::path& target)
{
    TemporaryFile file(target);
    std::vector<char> buffer(1 << 20);
    for (const fs::path& source : sources) {
        std::ifstream in(source, std::ios::binary);
        if (!in)
            throw Failure("read", source);
        // The last block is usually short: read then fails but gcount still tells its bytes. A
        // file of 1.5 MiB gives 1 MiB, then 512 KiB from a failed read, then 0, which ends the
        // loop. bad() afterwards tells a read error from the end of the file.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            file.Write(buffer.data(), static_cast<size_t>(in.gcount()));
        if (in.bad())
            throw Failure("read", source);
    }
    file.Place();
}

// Flushes the directory's entries, which an fsync of a file in it does not promise to do.
void SyncDirectory(const fs::path& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Failure("open", directory);
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        throw Failure("flush", directory);
}

void MakeDirectory(const fs::path& directory)
{
    if (::mkdir(directory.c_str(), 0755) != 0) {
        // Kept because is_directory may change errno, from which Failure takes its reason. A
        // directory that already exists is accepted with its mode left as it is.
        const int error = errno;
        if (error == EEXIST && fs::is_directory(directory))
            return;
        errno = error;
        throw Failure("make the directory", directory);
    }
    // mkdir leaves out what the umask says.
    if (::chmod(directory.c_str(), 0755) != 0)
        throw Failure("make readable", directory);
}

}  // namespace release_server
