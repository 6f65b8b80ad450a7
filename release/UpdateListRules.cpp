#include "UpdateListRules.h"

#include "Decimal.h"
#include "ListSignature.h"
#include "VersionReply.h"

Refusal CheckListVersion(const std::optional<CString>& version, const CString& installed, const CString& offered)
{
    if (!version)
        return Refusal::VersionMissing;
    if (!IsUpdateDue(installed, *version))
        return Refusal::VersionNotNewer;
    if (*version != offered)
        return Refusal::VersionNotOffered;
    return Refusal::None;
}

Refusal CheckListExpiry(const std::optional<CString>& expires, int64_t now)
{
    if (!expires)
        return Refusal::None;
    const std::optional<uint64_t> end = ParseDecimal(expires->str());
    if (!end)
        return Refusal::ExpiryMalformed;
    return now >= 0 && static_cast<uint64_t>(now) >= *end ? Refusal::Expired : Refusal::None;
}

Refusal CheckUpdateList(const std::string& listBytes, const ListValues& values, const ListContext& context)
{
    if (*context.publicKeys == '\0')
        return Refusal::None;
    Refusal refusal = CheckListSignature(listBytes, context.publicKeys);
    if (refusal == Refusal::None)
        refusal = CheckListVersion(values.version, context.installedVersion, context.offeredVersion);
    if (refusal == Refusal::None)
        refusal = CheckListExpiry(values.expires, context.now);
    return refusal;
}
