/*
 * Decides whether clients would take a version, and words the outcome. EarlierVersionNotPassed
 * finds the version standing in the way, and its result feeds WhyNotTaken for a refusal or
 * WhatClientsDo for an offer made regardless.
 */
#include "VersionOrder.h"

#include "VersionReply.h"

namespace release_server {

namespace {

bool SortsAfter(const std::string& version, const std::string& earlier)
{
    return IsUpdateDue(CString(earlier), CString(version));
}

}  // namespace

std::optional<EarlierVersion> EarlierVersionNotPassed(const std::string& version,
                                                      const std::optional<EarlierVersion>& onOffer)
{
    if (onOffer && onOffer->version != version && !SortsAfter(version, onOffer->version))
        return onOffer;
    if (!SortsAfter(version, kUnrecordedVersion))
        return EarlierVersion{kUnrecordedVersion,
                              std::string("a machine without a record counts as having ") + kUnrecordedVersion};
    return std::nullopt;
}

std::string WhyNotTaken(const std::string& version, const EarlierVersion& earlier)
{
    return "clients would not take " + version + ": " + earlier.clause +
           ", and clients compare versions as text, byte by byte, not as numbers (2.0.0.10 sorts before "
           "2.0.0.9), so " + version + " does not sort after " + earlier.version + ". Publish a version that sorts "
           "after " + earlier.version + ", or give --allow-older for a deliberate rollback or re-offer";
}

std::string WhatClientsDo(const std::string& version, const EarlierVersion& earlier)
{
    return "offering " + version + " with --allow-older, though it does not sort after " + earlier.version + " (" +
           earlier.clause + "): a client that has " + earlier.version + ", or any version that " + version +
           " does not sort after, will not take it and says it has the newest version, and a client built with "
           "a key refuses any list whose version does not sort after the one it has; only clients whose version "
           "sorts before " + version + " install it";
}

}  // namespace release_server
