// A file's size and SHA-256 as they are stored now: what an installation
// records of each file it puts in place, and what its recovery must find
// again before it touches the file.
#pragma once

#include "Crypto.h"
#include "framework.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct FileDigest {
    uint64_t size = 0;
    crypto::Sha256Digest sha256{};

    bool operator==(const FileDigest& other) const { return size == other.size && sha256 == other.sha256; }
    bool operator!=(const FileDigest& other) const { return !(*this == other); }
};

// The digest of the file at `path` (read through FileView.h), or nullopt
// when it cannot be read whole: a file cut while it is read has none.
std::optional<FileDigest> DigestOfFile(const CString& path);

// A SHA-256 as 64 lower-case hex digits, the form lists and journals hold.
std::string Sha256Text(const crypto::Sha256Digest& digest);
// The digest those 64 digits write; nullopt for anything else.
std::optional<crypto::Sha256Digest> ParseSha256(std::string_view text);
