/*
 * Judges a listed file's name by its bytes alone, asking nothing of the system, so that a name
 * gets the same answer on each platform. WhyNotInstallable runs its tests in turn and returns the
 * first reason that applies; IsInstallableName is true when that reason is empty. The device and
 * suffix tests ignore the case of ASCII letters.
 */
#include "InstallableName.h"

namespace {

bool isGbkLeadByte(unsigned char ch) { return ch >= 0x81 && ch <= 0xFE; }

char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The suffix is ASCII and begins with '.', which is never the second byte
// of a GBK character, so comparing the last bytes is enough.
bool endsWithFolded(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (upperAscii(name[name.size() - suffix.size() + i]) != upperAscii(suffix[i]))
            return false;
    return true;
}

bool holdsForbiddenByte(std::string_view name)
{
    // The cast matters where char is signed: a GBK byte such as 0xB0 would be negative there and
    // pass for a control byte.
    for (const char ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || std::string_view("\\/:<>\"|?*").find(ch) != std::string_view::npos)
            return true;
    return false;
}

}  // namespace

CString LocalFileName(const CString& url)
{
    // Without a '/', ReverseFind gives -1 and the length taken is the whole text. A URL that ends
    // in '/' gives an empty name, which WhyNotInstallable refuses.
    const int lastSlash = url.ReverseFind('/');
    return url.Right(url.GetLength() - lastSlash - 1);
}

std::string WhyNotInstallable(std::string_view name)
{
    if (name.empty())
        return "is empty";
    if (holdsForbiddenByte(name))
        return "holds a separator, a colon, a control byte or one of <>\"|?*";
    if (name.back() == '.')
        return "ends with '.', which Windows drops";
    if (name.back() == ' ')
        return "ends with a space, which Windows drops";
    if (IsWindowsDeviceName(name))
        return "is a device name on Windows";
    if (IsInstallationName(name))
        return std::string("ends as the updater's own files do (") + kNewCopySuffix + ", " + kBackupSuffix + ")";
    return "";
}

bool IsInstallableName(std::string_view name) { return WhyNotInstallable(name).empty(); }

bool IsWindowsDeviceName(std::string_view name)
{
    std::string_view base = name.substr(0, name.find('.'));
    // "nul .txt" leaves "nul " before the dot, then "nul", which folds to NUL.
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    const std::string device = FoldedName(base);
    for (const char* reserved : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (device == reserved)
            return true;
    return device.size() == 4 && (device.compare(0, 3, "COM") == 0 || device.compare(0, 3, "LPT") == 0) &&
           device[3] >= '0' && device[3] <= '9';
}

bool IsInstallationName(std::string_view name) { return endsWithFolded(name, kNewCopySuffix) || IsBackupName(name); }

bool IsBackupName(std::string_view name) { return endsWithFolded(name, kBackupSuffix); }

std::string FoldedName(std::string_view name)
{
    std::string folded(name);
    for (size_t i = 0; i < folded.size(); ++i) {
        // A GBK second byte can have the value of an ASCII letter, so it is stepped over; folding
        // it would make another character of it.
        if (isGbkLeadByte(static_cast<unsigned char>(folded[i])))
            ++i;
        else
            folded[i] = upperAscii(folded[i]);
    }
    return folded;
}
