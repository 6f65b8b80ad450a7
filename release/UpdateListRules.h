// What a run demands of an update list before it fetches any file. With
// the publisher's key built in: the list is signed with it (or with one of
// them, when the program knows more than one), installs a
// version greater than the installed one (as the program compares
// versions: no way back to an older signed release) and the very version
// the reply offered (no signed list of another release), and has not
// expired. Without a key none of this is asked, as before keys existed.
//
// The values are those read from the list's bytes, which the signature
// covers.
#pragma once

#include "ReleaseRefusal.h"
#include "framework.h"

#include <cstdint>
#include <optional>
#include <string>

// The list's own keys, nullopt where the key is missing.
struct ListValues {
    std::optional<CString> version;  // "Ver"
    std::optional<CString> expires;  // "Expires": UTC seconds since 1970
};

struct ListContext {
    const char* publicKeys;  // as built in: base64 keys, white space between them; empty: no key
    CString installedVersion;
    CString offeredVersion;
    int64_t now;  // UTC seconds since 1970
};

// The first rule `listBytes` break, in the order signature, version,
// expiry; Refusal::None when none (always, without a key).
Refusal CheckUpdateList(const std::string& listBytes, const ListValues& values, const ListContext& context);

// The rules one by one, for a key built in.
Refusal CheckListVersion(const std::optional<CString>& version, const CString& installed, const CString& offered);
// No "Expires" is the publisher's choice of a list that never expires.
// A list is expired from the second it names on.
Refusal CheckListExpiry(const std::optional<CString>& expires, int64_t now);
