#include "PublishedFileName.h"

#include <algorithm>
#include <cctype>

namespace release_server {

namespace {

// ASCII by value, whatever the locale says of other bytes.
bool IsAllowedCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Windows opens a device, not a file, for these names, whatever follows
// the first '.' and in any letter case.
bool IsDeviceName(const std::string& name)
{
    const std::string stem = UpperAscii(name.substr(0, name.find('.')));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string WhyNotPublishable(const std::string& name)
{
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return IsAllowedCharacter(static_cast<unsigned char>(c));
        }))
        return "may use only the ASCII letters, digits, '.', '_' and '-'";
    if (name.back() == '.')
        return "ends with '.', which Windows drops";
    if (IsDeviceName(name))
        return "is a device name on Windows";
    return "";
}

}  // namespace release_server
