#include "FileCheck.h"

#include <system_error>

FileCheck::FileCheck(const ExpectedFile& expected) : expected_(expected)
{
    if (expected_.sha256)
        hash_.emplace();
}

bool FileCheck::Take(const char* data, DWORD count)
{
    if (tooLong_)
        return false;
    received_ += count;
    if (expected_.size && received_ > *expected_.size) {
        tooLong_ = true;
        return false;
    }
    if (hash_ && !hashBehind_)
        hash_->Update(data, count);
    return true;
}

void FileCheck::Stored(const CString& path, unsigned long long total)
{
    if (hashBehind_)
        hashBehind_->Stored(total);
    else if (hash_ && expected_.size && *expected_.size >= kHashBehindBytes)
        try {
            hashBehind_.emplace(path, *hash_, total);
        } catch (const std::system_error&) {
            // No thread to be had: the file is hashed here, as a small one is.
        }
}

bool FileCheck::Passed(bool complete)
{
    if (!complete) {
        hashBehind_.reset();
        return false;
    }
    return Finish() == Refusal::None;
}

Refusal FileCheck::Finish()
{
    if (!verdict_) {
        verdict_ = Judge();
        hashBehind_.reset();
    }
    return *verdict_;
}

Refusal FileCheck::Verdict() const
{
    if (tooLong_)
        return Refusal::FileTooLong;
    return verdict_.value_or(Refusal::None);
}

Refusal FileCheck::Judge()
{
    if (tooLong_)
        return Refusal::FileTooLong;
    if (expected_.size && received_ < *expected_.size)
        return Refusal::FileTooShort;
    if (hash_) {
        if (hashBehind_ && !hashBehind_->Finish(received_))
            return Refusal::FileHashMismatch;
        const std::optional<crypto::Sha256Digest> digest = hash_->Finish();
        if (!digest || *digest != *expected_.sha256)
            return Refusal::FileHashMismatch;
    }
    return Refusal::None;
}
