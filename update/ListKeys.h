// The update list's optional keys, as the profile functions read them.
#pragma once

#include "framework.h"

#include <cstdint>
#include <optional>

// The key's value in section "Version" of `listPath`; nullopt when the key
// is missing, which an empty value is not.
std::optional<CString> ReadOptionalListKey(const CString& listPath, const CString& key);

// Decimal digits only, no sign, no blanks, at most 2^64 - 1.
std::optional<uint64_t> ParseDecimal(const CString& text);
