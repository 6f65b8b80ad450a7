/*
 * Counts and hashes a body through Take, then judges it once: Finish stores the verdict, so the
 * hash is not finished twice.
 */
#include "FileCheck.h"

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
    // With a size of 10 and 8 bytes received, a piece of 3 makes 11 and is refused unhashed.
    if (expected_.size && received_ > *expected_.size) {
        tooLong_ = true;
        return false;
    }
    if (hash_)
        hash_->Update(data, count);
    return true;
}

Refusal FileCheck::Finish()
{
    if (!verdict_)
        verdict_ = Judge();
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
        const std::optional<crypto::Sha256Digest> digest = hash_->Finish();
        // A digest that could not be computed refuses the file too.
        if (!digest || *digest != *expected_.sha256)
            return Refusal::FileHashMismatch;
    }
    return Refusal::None;
}
