#include "VersionReply.h"

VersionOffer ParseVersionReply(const CString& reply)
{
    // Find and Mid take care of the missing fields: a search from -1 + 1
    // starts over at 0, and a negative count gives the empty text.
    const int first = reply.Find('#');
    const int second = reply.Find('#', first + 1);
    const int third = reply.Find('#', second + 1);
    VersionOffer offer;
    offer.version = reply.Mid(first + 1, second - first - 1);
    offer.listUrl = reply.Mid(second + 1, third - second - 1);
    return offer;
}

bool IsUpdateDue(const CString& installed, const CString& offered)
{
    return _mbscmp(reinterpret_cast<const unsigned char*>(installed.GetString()),
                   reinterpret_cast<const unsigned char*>(offered.GetString())) < 0;
}
