// The update list's signature. The publisher signs the exact bytes of the
// list and appends them a last line "Sig=<base64 of r || s>", so that
// nothing is parsed or re-serialised before the check: the signed part is
// every byte before that line, and the line must be the last one, with
// nothing but its line ending after it.
//
// A program may be built with several keys, so that the publisher can move
// to a new key without stranding clients: a list signed with any of them
// passes.
#pragma once

#include "ReleaseRefusal.h"
#include "Crypto.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `text`, base64 of an uncompressed P-256 point, as a key is built in;
// nullopt when it is none.
std::optional<crypto::P256PublicKey> DecodePublicKey(std::string_view text);

// The keys of `publicKeys`, as they are built in: base64 texts with white
// space between them. nullopt when one of them is no key, or there is none.
std::optional<std::vector<crypto::P256PublicKey>> DecodePublicKeys(std::string_view publicKeys);

// Whether `listBytes` were signed with the private half of one of
// `publicKeys` (as built in). KeyUnusable when any of them is no key: a
// program built with a broken key refuses every release.
Refusal CheckListSignature(const std::string& listBytes, const char* publicKeys);
