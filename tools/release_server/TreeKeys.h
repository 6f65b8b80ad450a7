// The public keys a signed static tree's offers may be signed with, kept in
// the tree itself (ROOT/signing-keys, one key a line as
// --print-public-key prints it), so that a publication or a refresh with
// another key, or with none, is refused before it changes anything: the
// clients built with the tree's keys would refuse every list it wrote.
// The first signed publication records its key; a declared change of key
// records the new one in place of those recorded.
#pragma once

#include <string>
#include <vector>

namespace release_server {

constexpr char kTreeKeysFile[] = "signing-keys";

// "SHA256:" and the first 16 hex digits of the SHA-256 of `publicKey`,
// the key's text as --print-public-key prints it.
std::string KeyFingerprint(const std::string& publicKey);

// Throws std::runtime_error, naming the fingerprints of `publicKey` and of
// the tree's keys, when `root` is signed and `publicKey` (empty: the lists
// go unsigned) is not among its keys, unless `keyChanges`. A tree written
// before it kept its keys counts as signed with the key that signed the
// list it offers.
void RequireTreeKey(const std::string& root, const std::string& publicKey, bool keyChanges);

// Records `publicKey` as the tree's key when the tree has none recorded or
// `keyChanges`, before the tree offers what it signed.
void RecordTreeKey(const std::string& root, const std::string& publicKey, bool keyChanges);

}  // namespace release_server
