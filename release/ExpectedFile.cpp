#include "ExpectedFile.h"

#include "Decimal.h"

namespace {

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

std::optional<crypto::Sha256Digest> ParseSha256(const CString& text)
{
    crypto::Sha256Digest digest{};
    if (text.GetLength() != static_cast<int>(digest.size() * 2))
        return std::nullopt;
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = HexDigit(text[static_cast<int>(2 * i)]);
        const int low = HexDigit(text[static_cast<int>(2 * i + 1)]);
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return digest;
}

}  // namespace

CheckedEntry CheckEntry(const EntryValues& values, const char* publicKey)
{
    CheckedEntry entry;
    if (values.size) {
        entry.expected.size = ParseDecimal(values.size->str());
        if (!entry.expected.size)
            entry.refusal = Refusal::EntryMalformed;
    }
    if (values.sha256) {
        entry.expected.sha256 = ParseSha256(*values.sha256);
        if (!entry.expected.sha256)
            entry.refusal = Refusal::EntryMalformed;
    }
    if (entry.refusal == Refusal::None && *publicKey != '\0' && (!values.size || !values.sha256))
        entry.refusal = Refusal::EntryUnchecked;
    return entry;
}
