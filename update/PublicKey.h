// The publisher's public key, fixed when the program is built: base64 of
// the uncompressed P-256 point (0x04, X, Y). Empty when the program was
// built without one: it then checks no signature, expiry or version rule,
// as updaters before it did.
#pragma once

extern const char kUpdatePublicKey[];
