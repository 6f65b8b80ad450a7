// A listed file checked while it downloads: the transfer feeds each piece
// of the body as it arrives, without a copy, and the transfer is told to
// stop as soon as the body is longer than the list says. The hash is
// computed as the bytes pass, whether the list names one or not (the
// installation records it): from the transfer's buffer, or, for a large
// file, on a thread of its own from where they are stored, a little behind
// the transfer. Only a file whose check finished with Refusal::None may
// reach the staging directory.
#pragma once

#include "BodyCheck.h"
#include "Crypto.h"
#include "ExpectedFile.h"
#include "FileDigest.h"
#include "ReleaseRefusal.h"
#include "StoredFileHash.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class FileCheck : public BodyCheck {
public:
    // From this size on, a file whose hash is named is hashed behind its
    // transfer, from where it is stored: a thread costs little beside
    // hashing this much, while smaller files, most of a release, start none.
    static constexpr uint64_t kHashBehindBytes = 4 * 1024 * 1024;

    // A file that names neither size nor hash is taken as it comes.
    explicit FileCheck(const ExpectedFile& expected);

    // The next `count` bytes of the body. False once the body is longer
    // than its size: stop the transfer, the file is refused.
    bool Take(const char* bytes, DWORD count) override;
    void Stored(const CString& path, unsigned long long total) override;
    // After the body's last byte, and once it is stored where Stored said:
    // whether size and hash match those named. The same answer when asked
    // again.
    Refusal Finish();
    bool Passed(bool complete) override;
    // Why the check refused the file; Refusal::None when it has not (yet):
    // a transfer that failed before the body's end was no file to judge.
    Refusal Verdict() const;
    // The size and SHA-256 of the body that passed; nullopt before it did.
    std::optional<FileDigest> Digest() const;

private:
    Refusal Judge();

    ExpectedFile expected_;
    uint64_t received_ = 0;
    bool tooLong_ = false;
    crypto::Sha256 hash_;
    std::optional<StoredFileHash> hashBehind_;  // only for a large file, once stored
    std::optional<Refusal> verdict_;
    std::optional<crypto::Sha256Digest> digest_;
};
