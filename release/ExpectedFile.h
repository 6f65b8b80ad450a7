// What an update list says of each file besides its URL: "s<i>", its size
// in bytes (decimal), and "h<i>", its SHA-256 (64 lower-case hex digits).
// Old lists have neither. Whatever an entry names is checked on every
// build, key or not, so that a stale or truncated copy is never installed;
// with the publisher's key built in, every entry must name both.
#pragma once

#include "Crypto.h"
#include "ReleaseRefusal.h"
#include "framework.h"

#include <cstdint>
#include <optional>
#include <string_view>

struct ExpectedFile {
    std::optional<uint64_t> size;
    std::optional<crypto::Sha256Digest> sha256;
};

// The entry's keys as the list names them, nullopt where a key is missing:
// views into the list's bytes (ReleaseList.h).
struct EntryValues {
    std::optional<std::string_view> size;    // "s<i>"
    std::optional<std::string_view> sha256;  // "h<i>"
};

struct CheckedEntry {
    Refusal refusal = Refusal::None;  // EntryMalformed or EntryUnchecked
    ExpectedFile expected;
};

// The entry's size and hash; `publicKey` as built in (empty: no key).
CheckedEntry CheckEntry(const EntryValues& values, const char* publicKey);
