// The publisher's public keys, fixed when the program is built: base64 of
// each uncompressed P-256 point (0x04, X, Y), one space between two keys;
// a list signed with any of them is the publisher's. More than one while
// the publisher moves to a new key. Empty when the program was built
// without a key: it then checks no signature, expiry or version rule, as
// updaters before it did.
#pragma once

extern const char kUpdatePublicKey[];
