// Decimal numbers as this system writes them everywhere it writes one: a
// list's sizes and expiry, a response's Content-Length. Every part that
// reads one links this, so that all read the same texts as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Decimal digits only: no sign, no blanks, not empty, at most 2^64 - 1.
std::optional<uint64_t> ParseDecimal(std::string_view text);
