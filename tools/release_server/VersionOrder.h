// Which versions clients take. A client compares the offered version with
// the one it has recorded as text, byte by byte in its code page (the
// client's own IsUpdateDue), never as numbers, and takes the offer only
// when it sorts after; a machine without a record counts as having
// 2.0.0.0. So each version published must sort after the one offered
// before it, and after 2.0.0.0, or clients never take it.
#pragma once

#include <optional>
#include <string>

namespace release_server {

// What a machine without a record counts as installed.
constexpr char kUnrecordedVersion[] = "2.0.0.0";

// A version an offer must sort after, and a clause that says why:
// "ROOT/index.asp offers 2.0.2.0 now".
struct EarlierVersion {
    std::string version;  // GBK
    std::string clause;
};

// The first of `onOffer` (the version offered until now, if any) and
// 2.0.0.0 that `version` (GBK) does not sort after, as clients compare;
// nullopt when it sorts after both. The version on offer itself passes the
// first: offering it again changes nothing for clients.
std::optional<EarlierVersion> EarlierVersionNotPassed(const std::string& version,
                                                      const std::optional<EarlierVersion>& onOffer);

// Why clients would not take `version` after `earlier`: both versions and
// how clients compare, for a refusal.
std::string WhyNotTaken(const std::string& version, const EarlierVersion& earlier);

// What clients do when `version` is offered after `earlier` all the same.
std::string WhatClientsDo(const std::string& version, const EarlierVersion& earlier);

}  // namespace release_server
