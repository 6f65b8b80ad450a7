#include "ListKeys.h"

#include "ProfileAccess.h"

#include <limits>

std::optional<CString> ReadOptionalListKey(const CString& listPath, const CString& key)
{
    // A present key reads as its value whatever the default, so only a
    // value equal to the default takes a second look.
    const char absent[] = "\x01";
    const CString value = ReadVersionKey(listPath, key, absent);
    if (value == absent && !HasVersionKey(listPath, key))
        return std::nullopt;
    return value;
}

std::optional<uint64_t> ParseDecimal(const CString& text)
{
    if (text.IsEmpty())
        return std::nullopt;
    uint64_t value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9')
            return std::nullopt;
        const auto digit = static_cast<uint64_t>(ch - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}
