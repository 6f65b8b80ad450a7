// A listed file checked while it downloads: the transfer feeds each piece
// of the body as it arrives, without a copy; the hash is computed as the
// bytes pass (on a thread of its own, a few pieces behind: HashBehind.h),
// and the transfer is told to stop as soon as the body is longer than the
// list says. Only a file whose check finished with Refusal::None may reach
// the staging directory.
#pragma once

#include "Crypto.h"
#include "ExpectedFile.h"
#include "HashBehind.h"
#include "HttpTransfer.h"
#include "ReleaseRefusal.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class FileCheck : public BodyCheck {
public:
    // A file that names neither size nor hash is taken as it comes.
    explicit FileCheck(const ExpectedFile& expected);

    // The next `count` bytes of the body, which stay as they are until
    // Take has been called HashBehind::kPiecesBehind more times, or Finish
    // has returned. False once the body is longer than its size: stop the
    // transfer, the file is refused.
    bool Take(const char* bytes, DWORD count) override;
    // After the body's last byte: whether size and hash match those named.
    // The same answer when asked again.
    Refusal Finish();
    // Finish for a whole body; for one cut short, no verdict, only the
    // hash done with its bytes.
    bool End(bool complete) override;
    // Why the check refused the file; Refusal::None when it has not (yet),
    // or when the transfer failed before the body's end: no file to judge.
    Refusal Verdict() const;

private:
    Refusal Judge();

    ExpectedFile expected_;
    uint64_t received_ = 0;
    bool tooLong_ = false;
    std::optional<HashBehind> hash_;  // only when a hash is named
    std::optional<Refusal> verdict_;
};
