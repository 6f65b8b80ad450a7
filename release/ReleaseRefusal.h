// Why a release was refused: a list that is not the publisher's, or a file
// that is not the one the list names. Any refusal ends the run in the
// failed state with the verification text; the name is for a log line.
#pragma once

enum class Refusal {
    None,
    KeyUnusable,         // the built-in public key is no P-256 key
    Unsigned,            // no "Sig=" line
    SignatureNotLast,    // a "Sig=" line, but not as the list's last line
    SignatureMalformed,  // not base64 of 64 bytes
    SignatureInvalid,    // made with another key, or the list changed after signing
    VersionMissing,      // no "Ver"
    VersionNotNewer,     // "Ver" does not sort after the installed version
    VersionNotOffered,   // "Ver" is not the version the reply offered
    ExpiryMalformed,     // "Expires" is no number of seconds
    Expired,             // "Expires" lies in the past
    EntryUnchecked,      // an entry without a size or a hash, with a key built in
    EntryMalformed,      // a size that is no number, a hash that is no SHA-256
    RolloutMalformed,    // "Rollout" is no integer from 0 to 100
    FileTooLong,
    FileTooShort,
    FileHashMismatch,    // or the hash could not be computed
};

// The refusal as one word, e.g. "SignatureInvalid", for a log line.
const char* RefusalName(Refusal refusal);
