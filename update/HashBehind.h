// SHA-256 of a body computed on a thread of its own, a few pieces behind
// the transfer that feeds it: on a fast link the hash costs as much time as
// the transfer itself, and this way neither waits for the other. The bytes
// are hashed where the transfer left them, never copied.
#pragma once

#include "Crypto.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class HashBehind {
public:
    // At most this many pieces wait to be hashed when Add returns.
    static constexpr unsigned kPiecesBehind = 15;

    HashBehind();
    ~HashBehind();
    HashBehind(const HashBehind&) = delete;
    HashBehind& operator=(const HashBehind&) = delete;

    // The next piece of the body: the `count` bytes at `data` must stay as
    // they are until Add has been called kPiecesBehind more times, or
    // Finish has returned.
    void Add(const char* data, size_t count);
    // Returns once every piece added is hashed; nothing may be added after
    // it. Asked again, it returns at once.
    void Settle();
    // The digest of every piece; nothing may be added after it.
    std::optional<crypto::Sha256Digest> Finish();

private:
    struct Piece {
        const char* data;
        size_t count;
    };

    void HashPieces();
    // Waits until `done` says so, spinning a moment first: pieces come
    // microseconds apart on a fast link, and a sleep costs as much.
    template <class Done>
    void WaitUntil(std::atomic<bool>& asleep, const Done& done);
    void Wake(std::atomic<bool>& asleep);

    crypto::Sha256 hash_;
    std::array<Piece, kPiecesBehind + 1> pieces_{};
    std::atomic<uint64_t> added_{0};
    std::atomic<uint64_t> hashed_{0};
    std::atomic<bool> ending_{false};
    std::atomic<bool> hasherAsleep_{false};
    std::atomic<bool> adderAsleep_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread hasher_;
};
