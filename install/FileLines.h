// The fields the installation's own files (the journal, the manifest) write
// of a file: its size and SHA-256 as "<size> <sha256>", and its identity
// (DurableFiles.h) as "<volume>:<file>:<size>:<modified>", all decimal but
// the hash's 64 lower-case hex digits. A line's last field is a name or a
// path and may hold spaces; the take functions read a field up to a space
// and take it, with the space, off the front of `rest`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "DurableFiles.h"
#include "FileDigest.h"

// The longest text of each, for sizing a file's text before it is written.
constexpr size_t kLongestDigestText = 20 + 1 + 64;
constexpr size_t kLongestIdentityText = 4 * 20 + 3;

void AppendDigest(std::string& text, const FileDigest& digest);
void AppendIdentity(std::string& text, const durable::FileIdentity& identity);

std::optional<FileDigest> TakeDigest(std::string_view& rest);
std::optional<durable::FileIdentity> TakeIdentity(std::string_view& rest);
