#include "ExpectedFile.h"

#include "Decimal.h"
#include "FileDigest.h"

CheckedEntry CheckEntry(const EntryValues& values, const char* publicKey)
{
    CheckedEntry entry;
    if (values.size) {
        entry.expected.size = ParseDecimal(*values.size);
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
