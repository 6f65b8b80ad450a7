// Numbers in the update list's keys, as its sizes and expiry are written.
#pragma once

#include "framework.h"

#include <cstdint>
#include <optional>

// Decimal digits only, no sign, no blanks, at most 2^64 - 1.
std::optional<uint64_t> ParseDecimal(const CString& text);
