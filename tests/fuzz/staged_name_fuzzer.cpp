// Whatever a list entry's URL is, the run stages it at a path directly
// inside the staging directory, or refuses it. The path is taken apart as
// Windows would: both separators, the drive colon and its streams, and the
// dots and spaces it drops at a name's end. Which names are devices is the
// one rule every part shares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "InstallableName.h"

namespace {

const std::string kStaging = "C:\\Users\\u\\AppData\\Local\\Temp\\upTemp\\";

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString url(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const CString name = LocalFileName(url);
    if (!IsInstallableName(name.str()))
        return 0;
    // As the run forms it: the staging directory and the name, "%s%s".
    const std::string path = kStaging + name.str();
    const std::string child = childOfStaging(path);
    // The name Windows opens is the name itself, a plain one, and no device.
    if (child != name.str() || child == "." || child == ".." || IsWindowsDeviceName(child))
        std::abort();
    for (unsigned char ch : child)
        if (ch < 0x20 || std::string("<>\"|?*").find(static_cast<char>(ch)) != std::string::npos)
            std::abort();
    return 0;
}
