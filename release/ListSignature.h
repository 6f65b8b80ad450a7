// The update list's signature. The publisher signs the exact bytes of the
// list and appends them a last line "Sig=<base64 of r || s>", so that
// nothing is parsed or re-serialised before the check: the signed part is
// every byte before that line, and the line must be the last one, with
// nothing but its line ending after it.
#pragma once

#include "ReleaseRefusal.h"
#include "Crypto.h"

#include <optional>
#include <string>

// `text`, base64 of an uncompressed P-256 point, as the key is built in;
// nullopt when it is none.
std::optional<crypto::P256PublicKey> DecodePublicKey(const char* text);

// Whether `listBytes` were signed with the private half of `publicKey`
// (base64 text, as built in).
Refusal CheckListSignature(const std::string& listBytes, const char* publicKey);
