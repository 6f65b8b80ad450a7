// Downloads that an earlier run lost midway (the connection lost, too
// slow, the program ended), kept for a later run to go on with. They lie in
// the working directory's "kept\", which is this user's own: each body as
// "<sha256>", the file's SHA-256 in 64 hex digits, and beside it
// "<sha256>.from", what it came from: its URL and the validator of the
// response it came in, a line each, written before any of the body. Only
// a file the list names with size and hash is kept: the hash names it, and
// the whole file is checked against both before it is staged.
//
// A file smaller than kKeptFromBytes is not kept: fetching it again costs
// less than a mebibyte, while keeping it would cost every file of a release
// of many small ones a file written and removed beside it.
//
// Kept bodies never pile up: a run keeps only those of files its list names
// from the same URL, and lets go of each one once used, whatever came of it.
#pragma once

#include "HttpTransfer.h"
#include "framework.h"

#include <cstdint>
#include <string>
#include <functional>
#include <unordered_set>

constexpr uint64_t kKeptFromBytes = 1024 * 1024;

class KeptDownloads {
public:
    // The kept directory of `workDirectory`, made for this user alone when
    // missing. False when it is not this user's own: nothing is kept then.
    bool Open(const CString& workDirectory);

    // Lets go of every kept body but those `wanted` answers true for, given
    // its hash and the URL it came from.
    void KeepOnly(const std::function<bool(const std::string& sha256, const std::string& url)>& wanted);

    // What is kept of the file `sha256` of `size` bytes from `url`: a size
    // of 0 when nothing is, or when what is kept cannot be a part of it.
    KeptBody Of(const std::string& sha256, const CString& url, uint64_t size) const;
    // Where the body of the file `sha256` is kept while it arrives.
    CString BodyPath(const std::string& sha256) const;
    // The body of the file `sha256` from `url` starts anew, from a response
    // with `validator`: what it comes from is written down first. Empty, it
    // cannot be gone on with, and nothing is. False when it cannot be written.
    bool Starting(const std::string& sha256, const CString& url, const std::string& validator);
    // Lets go of what is kept of the file `sha256`.
    void Forget(const std::string& sha256);

private:
    CString directory_;  // ends with a separator; empty until opened
    // The hashes of what is kept: most files of a run have nothing kept,
    // and cost no look at the disk.
    std::unordered_set<std::string> held_;
};
