// The few file operations an installation is built from, implemented by each
// platform. Paths are absolute, in the program's form ("C:\dir\file" on
// Windows, "/dir/file" or "\dir\file" on Linux). Every operation reports
// failure by its result and never leaves a file of its own making behind.
//
// What reaches the disk, and when: a small file is on disk when
// WriteSmallFile returns; a copy is on disk once MakeCopiesDurable has
// returned for its directory; a move is on disk once MakeMovesDurable has
// returned for its directory. (Windows flushes each copy and each move as it
// is made, and the two calls cost nothing there; Linux syncs the file system
// once for all copies and the directory once for all moves.)
#pragma once

#include <string>

#include "CString.h"

namespace durable {

enum class PathKind {
    Missing,       // nothing of that name
    File,          // a regular file that may be replaced
    ReadOnlyFile,  // a regular file marked read-only
    Directory,
    Other,         // a link, a device, or something that cannot be looked at
};

PathKind KindOf(const CString& path);

// The whole file, or false when it is missing or cannot be read.
bool ReadSmallFile(const CString& path, std::string& bytes);
// Creates `path`, or empties the file there, and writes `bytes` to disk.
bool WriteSmallFile(const CString& path, const std::string& bytes);

// Puts a copy of the file `source` at `target`, where nothing may be yet.
// The copy may share its storage with `source` (a second link on Linux), so
// `source` must not change afterwards.
bool PlaceCopy(const CString& source, const CString& target);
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
