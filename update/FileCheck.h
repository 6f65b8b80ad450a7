// A listed file checked while it downloads: the transfer feeds each piece
// of the body as it arrives, without a copy; the hash is computed as the
// bytes pass, and the transfer is told to stop as soon as the body is
// longer than the list says. Only a file whose check finished with
// Refusal::None may reach the staging directory.
#pragma once

#include "Crypto.h"
#include "ExpectedFile.h"
#include "HttpTransfer.h"
#include "ReleaseRefusal.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class FileCheck : public BodyCheck {
public:
    // A file that names neither size nor hash is taken as it comes.
    explicit FileCheck(const ExpectedFile& expected);

    // The next `count` bytes of the body. False once the body is longer
    // than its size: stop the transfer, the file is refused.
    bool Take(const char* bytes, DWORD count) override;
    // After the body's last byte: whether size and hash match those named.
    // The same answer when asked again.
    Refusal Finish();
    bool Passed() override { return Finish() == Refusal::None; }
    // Why the check refused the file; Refusal::None when it has not (yet):
    // a transfer that failed before the body's end was no file to judge.
    Refusal Verdict() const;

private:
    Refusal Judge();

    ExpectedFile expected_;
    uint64_t received_ = 0;
    bool tooLong_ = false;
    std::optional<crypto::Sha256> hash_;  // only when a hash is named
    std::optional<Refusal> verdict_;
};
