#include "HashBehind.h"

HashBehind::HashBehind() : hasher_([this] { HashPieces(); }) {}

HashBehind::~HashBehind() { Settle(); }

void HashBehind::Settle()
{
    if (hasher_.joinable()) {
        ending_ = true;
        Wake(hasherAsleep_);
        hasher_.join();
    }
}

template <class Done>
void HashBehind::WaitUntil(std::atomic<bool>& asleep, const Done& done)
{
    // Loads alone, no system call: under a tracer each call stops the
    // process.
    for (int spin = 0; spin < 20000; ++spin)
        if (done())
            return;
    std::unique_lock<std::mutex> lock(mutex_);
    asleep = true;
    wake_.wait(lock, done);
    asleep = false;
}

// The other side stores its progress before it looks whether this one
// sleeps, and this one says it sleeps before it looks at that progress
// again, under the lock: one of the two always sees the other.
void HashBehind::Wake(std::atomic<bool>& asleep)
{
    if (asleep) {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }
}

void HashBehind::Add(const char* data, size_t count)
{
    const uint64_t piece = added_;
    pieces_[piece % pieces_.size()] = {data, count};
    added_ = piece + 1;
    Wake(hasherAsleep_);
    WaitUntil(adderAsleep_, [&] { return added_ - hashed_ <= kPiecesBehind; });
}

void HashBehind::HashPieces()
{
    for (uint64_t piece = 0;; ++piece) {
        WaitUntil(hasherAsleep_, [&] { return added_ > piece || ending_; });
        if (added_ == piece)
            return;
        const Piece& next = pieces_[piece % pieces_.size()];
        hash_.Update(next.data, next.count);
        hashed_ = piece + 1;
        Wake(adderAsleep_);
    }
}

std::optional<crypto::Sha256Digest> HashBehind::Finish()
{
    Settle();
    return hash_.Finish();
}
