#include "StoredFileHash.h"

#include "FileView.h"

#include <algorithm>

namespace {

// The bytes hashed at a time, each through one view: enough that mapping
// them costs little beside hashing them, few enough that the thread starts
// soon after the transfer and ends soon after it.
constexpr uint64_t kHashStep = 1024 * 1024;

}  // namespace

StoredFileHash::StoredFileHash(const CString& path, crypto::Sha256& hash, uint64_t hashed)
    : hash_(hash), hashed_(hashed), stored_(hashed), thread_(&StoredFileHash::HashStoredBytes, this, path)
{
}

StoredFileHash::~StoredFileHash()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void StoredFileHash::Stored(uint64_t total)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stored_ = total;
        wake = stored_ - hashed_ >= kHashStep;
    }
    if (wake)
        changed_.notify_one();
}

bool StoredFileHash::Finish(uint64_t total)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stored_ = total;
        end_ = total;
    }
    changed_.notify_one();
    thread_.join();
    return !failed_;
}

void StoredFileHash::HashStoredBytes(CString path)
{
    FileView file;
    const bool opened = file.Open(path);
    std::unique_lock<std::mutex> hold(lock_);
    failed_ = !opened;
    while (!failed_) {
        changed_.wait(hold, [&] { return stopping_ || end_ || stored_ - hashed_ >= kHashStep; });
        if (stopping_ || (end_ && hashed_ >= *end_))
            break;
        const uint64_t from = hashed_;
        const size_t count = static_cast<size_t>(std::min(stored_ - hashed_, kHashStep));
        hold.unlock();
        const char* bytes = file.Bytes(from, count);
        if (bytes != nullptr)
            hash_.Update(bytes, count);
        hold.lock();
        failed_ = bytes == nullptr;
        hashed_ = from + count;
    }
}
