/*
 * Checks and builds base URLs: one function trims and vets a given URL, the other composes one
 * from an address and port.
 */
#include "BaseUrl.h"

#include <stdexcept>

namespace release_server {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string WhyNotUsable(const std::string& url)
{
    const size_t schemeEnd = StartsWith(url, "http://") ? 7 : StartsWith(url, "https://") ? 8 : 0;
    if (schemeEnd == 0)
        return "does not begin with http:// or https://";
    if (schemeEnd >= url.size() || url[schemeEnd] == '/')
        return "names no host";
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F)
            return "holds a space, a control character or a non-ASCII byte";
        if (c == '#' || c == '?' || c == '\\' || c == '"')
            return std::string("holds '") + static_cast<char>(c) + "'";
    }
    return "";
}

}  // namespace

std::string CheckedBaseUrl(const std::string& url)
{
    std::string trimmed = url;
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    // Checked after trimming, while the error quotes the URL as it was given.
    const std::string why = WhyNotUsable(trimmed);
    if (!why.empty())
        throw std::runtime_error("the base URL \"" + url + "\" " + why);
    return trimmed;
}

std::string BaseUrlOf(const std::string& address, unsigned port)
{
    const std::string host = address.find(':') == std::string::npos ? address : "[" + address + "]";
    return "http://" + host + ":" + std::to_string(port);
}

}  // namespace release_server
