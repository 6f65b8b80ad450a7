/*
 * Decides whether a release file may be published under a name: its characters are checked first,
 * then WhyNotInstallable has the last word.
 */
#include "PublishedFileName.h"

#include "InstallableName.h"

#include <algorithm>

namespace release_server {

namespace {

// ASCII by value, whatever the locale says of other bytes.
bool IsAllowedCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::string WhyNotPublishable(const std::string& name)
{
    // all_of holds for an empty range, so the empty name needs a test of its own.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return IsAllowedCharacter(static_cast<unsigned char>(c));
        }))
        return "may use only the ASCII letters, digits, '.', '_' and '-'";
    return WhyNotInstallable(name);
}

}  // namespace release_server
