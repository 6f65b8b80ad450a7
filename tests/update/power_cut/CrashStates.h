// What a power cut may leave on disk, worked out from a record of the file
// calls a program made (FileCallRecorder.cpp). The model, and what each
// file system promises: docs/architecture.md, "What a power cut leaves".
//
// A record is replayed once in full to learn which file each call touched;
// then, for each point of the record at which the power may fail, the calls
// before it are split into those made durable by a later sync before the
// point, which are kept, and the rest, of which any choice the rules allow
// is kept. A state is the directory tree that the kept calls, applied in
// their order to the tree before the record began, leave.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace powercut {

struct Call {
    enum Kind { Create, Write, Truncate, Fsync, SyncFs, Rename, Link, Unlink, Mkdir, Rmdir } kind;
    std::string path;
    std::string to;       // Rename, Link
    uint64_t offset = 0;  // Write; the size for Truncate
    std::string bytes;    // Write
};

// The calls the recorder wrote into `file`, in order.
std::vector<Call> ReadRecord(const std::string& file);

// A directory tree as a file system holds it: each path to a file (its
// inode's number) or to a directory (kDirectory), and each inode's bytes.
struct Tree {
    static constexpr int kDirectory = -1;
    std::map<std::string, int> names;
    std::map<int, std::string> inodes;

    bool operator==(const Tree& other) const { return names == other.names && inodes == other.inodes; }
};

// The tree under `root` as it is now: its directories and regular files,
// with inodes numbered from 1 in the order they are met.
Tree TreeOf(const std::string& root);

// Which file system's rules a state keeps.
enum class Rules {
    // The least that Linux file systems promise (ext4 in ordered mode gives
    // more): a file's data are durable once it is synced or its file system
    // is; a name's change once its directory is synced or its file system
    // is. The other data of a file may be lost from any write on, the last
    // one kept torn at a sector; the other changes of names may be lost, or
    // kept out of order, but for the changes of one name, kept in order.
    LinuxMinimal,
    // NTFS under the Windows installation's calls: the changes of names
    // reach the disk in their order, everything before a flush of a file or
    // a move made write-through is durable with it, and data not flushed
    // may be lost, or their space kept and read as zero bytes.
    WindowsNtfs,
};

// The record of `calls`, made on `before`, as the Windows installation's
// calls would make it for the same installation: each move write-through, a copy placed beside its
// target (a Linux rename to NAME.tavro-new) made as bytes written and
// flushed, leaving its source, the directory and file-system syncs gone,
// and the version record ("TAVROUpdate.ini") rewritten in place, not
// flushed until the installation flushes it.
std::vector<Call> AsWindowsCalls(const Tree& before, const std::vector<Call>& calls);

struct CrashState {
    size_t point;  // how many calls of the record had been made
    Tree tree;
};

struct Bounds {
    // At most this many choices of lost changes of names at each point;
    // every choice when there are no more.
    size_t choicesPerPoint = 64;
    uint32_t seed = 31;
};

// The distinct states a power cut at any point of `calls` may leave of
// `before`, under `rules`, with how many were produced before duplicates
// were dropped.
struct Exploration {
    std::vector<CrashState> states;
    size_t produced = 0;
};
Exploration ExploreCrashStates(const Tree& before, const std::vector<Call>& calls, Rules rules, const Bounds& bounds);

}  // namespace powercut
