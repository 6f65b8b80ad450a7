// Whatever a list entry's URL is, the run stages it at a path directly
// inside the staging directory, or refuses it. The path is taken apart as
// Windows would: both separators, the drive colon and its streams, the dots
// and spaces it drops at a name's end, and its device names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LocalFileName.h"

namespace {

const std::string kStaging = "C:\\Users\\u\\AppData\\Local\\Temp\\upTemp\\";

std::string upper(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// The one name below the staging directory that `path` leaves, as Windows
// reads it; empty when it leaves none, or more than one.
std::string childOfStaging(const std::string& path)
{
    if (path.compare(0, kStaging.size(), kStaging) != 0)
        return "";
    std::string rest = path.substr(kStaging.size());
    if (rest.find_first_of("\\/:") != std::string::npos)
        return "";
    while (!rest.empty() && (rest.back() == '.' || rest.back() == ' '))
        rest.pop_back();
    return rest;
}

bool isDevice(const std::string& name)
{
    std::string base = upper(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString url(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const CString name = LocalFileName(url);
    if (!IsStageableName(name))
        return 0;
    // As the run forms it: the staging directory and the name, "%s%s".
    const std::string path = kStaging + name.str();
    const std::string child = childOfStaging(path);
    // The name Windows opens is the name itself, a plain one, and no device.
    if (child != name.str() || child == "." || child == ".." || isDevice(child))
        std::abort();
    for (unsigned char ch : child)
        if (ch < 0x20 || std::string("<>\"|?*").find(static_cast<char>(ch)) != std::string::npos)
            std::abort();
    return 0;
}
