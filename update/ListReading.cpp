/*
 * Builds an entry's key names from its number, so index 12 reads "s12" and "h12", and returns the
 * values unjudged, as read.
 */
#include "ListReading.h"

#include "ProfileAccess.h"

EntryValues ReadEntryValues(const CString& listPath, int index)
{
    CString sizeKey;
    CString hashKey;
    sizeKey.Format("s%d", index);
    hashKey.Format("h%d", index);
    return {ReadOptionalVersionKey(listPath, sizeKey), ReadOptionalVersionKey(listPath, hashKey)};
}

ListValues ReadListValues(const CString& listPath)
{
    return {ReadOptionalVersionKey(listPath, "Ver"), ReadOptionalVersionKey(listPath, "Expires")};
}
