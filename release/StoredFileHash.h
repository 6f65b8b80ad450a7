// The SHA-256 of a file still being written, computed on a thread of its
// own over the bytes already stored there, read back through FileView. The transfer that writes the file goes on
// receiving while its earlier bytes are hashed: on a fast link, hashing on
// the transfer's own thread would halve its throughput.
#pragma once

#include "CString.h"
#include "Crypto.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class StoredFileHash {
public:
    // Goes on with `hash`, which already holds the first `hashed` bytes of
    // the file at `path`, on a thread started here (std::system_error when
    // none can be). `hash` must outlive this object.
    StoredFileHash(const CString& path, crypto::Sha256& hash, uint64_t hashed);
    // Stops the thread, whatever it had left, and lets go of the file.
    ~StoredFileHash();
    StoredFileHash(const StoredFileHash&) = delete;
    StoredFileHash& operator=(const StoredFileHash&) = delete;

    // The file's first `total` bytes are stored: they may be hashed.
    void Stored(uint64_t total);
    // Waits until the file's first `total` bytes, all stored, are hashed,
    // and lets go of the file. Whether they were: false when the file could
    // not be read, and the hash then holds less. Once only.
    bool Finish(uint64_t total);

private:
    void HashStoredBytes(CString path);

    crypto::Sha256& hash_;
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t hashed_;
    uint64_t stored_;
    std::optional<uint64_t> end_;  // set by Finish
    bool stopping_ = false;        // set by the destructor
    bool failed_ = false;
    std::thread thread_;
};
