// The few file operations an installation is built from, implemented by each
// platform. Paths are absolute, in the program's form ("C:\dir\file" on
// Windows, "/dir/file" or "\dir\file" on Linux). Every operation reports
// failure by its result, with GetLastError saying why, and never leaves a
// file of its own making behind.
//
// What reaches the disk, and when: a small file is on disk when
// WriteSmallFile returns; a copy is on disk once MakeCopiesDurable has
// returned for its directory; a move is on disk once MakeMovesDurable has
// returned for its directory. (Windows flushes each copy and each move as it
// is made, and the two calls cost nothing there; Linux syncs the file system
// once for all copies and the directory once for all moves.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CString.h"

namespace durable {

// Which file a path names, told apart from any other file, and whether it
// changed: a rename keeps the identity, a write or another file does not.
struct FileIdentity {
    uint64_t volume = 0;    // the device, or the volume's serial number
    uint64_t file = 0;      // the inode, or the file's index on its volume
    uint64_t size = 0;
    uint64_t modified = 0;  // the last write's time, in the system's finest unit

    bool operator==(const FileIdentity& other) const
    {
        return volume == other.volume && file == other.file && size == other.size && modified == other.modified;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

enum class PathKind {
    Missing,       // nothing of that name
    File,          // a regular file that may be replaced
    ReadOnlyFile,  // a regular file marked read-only
    Directory,
    Other,         // a link, a device, or something that cannot be looked at
};

PathKind KindOf(const CString& path);
// The identity of the regular file at `path` itself (a link is none);
// nullopt for anything else, or when it cannot be looked at.
std::optional<FileIdentity> IdentityOf(const CString& path);

// The whole file, or false when it is missing or cannot be read.
bool ReadSmallFile(const CString& path, std::string& bytes);
// Creates `path`, or empties the file there, and writes `bytes` to disk.
bool WriteSmallFile(const CString& path, const std::string& bytes);
// Creates `path` as a new file, exclusively: false when anything stands
// there already, a link among them, which is never followed. Its bytes and
// its name are on disk when it returns true; on false nothing is left.
bool CreateSmallFile(const CString& path, const std::string& bytes);

// Puts a copy of the file `source` at `target`, where nothing may be yet,
// to replace the file at `replacing` later, which may be missing. The copy
// may be `source` itself, moved (on Linux, within one file system), so
// `source` must not be used afterwards. The copy may be used as the file
// it replaces was: on Linux it takes that file's permission bits, and with
// none to replace, a copy whose bytes are a program (ELF, or a script
// beginning "#!") may be run by whoever may read it. On Windows it is a
// new file with the permissions its directory gives, as any other there.
bool PlaceCopy(const CString& source, const CString& target, const CString& replacing);
// Every copy placed in `directory` so far reaches the disk.
bool MakeCopiesDurable(const CString& directory);

// Renames the file `from` to `to` in one step, replacing what is at `to`.
bool MoveReplacing(const CString& from, const CString& to);
// Every move into or out of `directory` so far reaches the disk.
bool MakeMovesDurable(const CString& directory);

// Writes to disk what a file already holds (a file the profile functions
// wrote, say).
bool FlushFile(const CString& path);
bool RemoveFile(const CString& path);

}  // namespace durable
