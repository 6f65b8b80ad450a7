#include "FileCheck.h"

#include <system_error>

FileCheck::FileCheck(const ExpectedFile& expected) : expected_(expected) {}

bool FileCheck::Take(const char* data, DWORD count)
{
    if (tooLong_)
        return false;
    received_ += count;
    if (expected_.size && received_ > *expected_.size) {
        tooLong_ = true;
        return false;
    }
    if (!hashBehind_)
        hash_.Update(data, count);
    return true;
}

void FileCheck::Stored(const CString& path, unsigned long long total)
{
    if (hashBehind_)
        hashBehind_->Stored(total);
    else if (expected_.size && *expected_.size >= kHashBehindBytes)
        try {
            hashBehind_.emplace(path, hash_, total);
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

std::optional<FileDigest> FileCheck::Digest() const
{
    if (verdict_ != Refusal::None || !digest_)
        return std::nullopt;
    return FileDigest{received_, *digest_};
}

Refusal FileCheck::Judge()
{
    if (tooLong_)
        return Refusal::FileTooLong;
    if (expected_.size && received_ < *expected_.size)
        return Refusal::FileTooShort;
    if (hashBehind_ && !hashBehind_->Finish(received_))
        return Refusal::FileHashMismatch;
    digest_ = hash_.Finish();
    if (!digest_ || (expected_.sha256 && *digest_ != *expected_.sha256))
        return Refusal::FileHashMismatch;
    return Refusal::None;
}
