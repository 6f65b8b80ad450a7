/*
 * Converts a version to GBK and refuses one that would not come back unchanged from the reply or
 * the list. The conversion runs first, since WhyUnreadable needs both encodings: the UTF-8 for
 * characters and ends, the GBK for its length.
 */
#include "OfferedVersion.h"
#include "ReleaseList.h"

#include "Utf8ToGbk.h"

#include <stdexcept>

namespace release_server {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Why a client would not read `version` back as sent, or the empty text.
std::string WhyUnreadable(const std::string& utf8, const std::string& gbk)
{
    // Tested apart from the GBK, whose emptiness below stands for a failed conversion; it also
    // makes front() and back() valid further down.
    if (utf8.empty())
        return "is empty";
    // Unsigned, because bytes of 0x80 and up could be negative as char and pass for control
    // characters.
    for (unsigned char c : utf8) {
        if (c < 0x20 || c == 0x7F)
            return "holds a control character or a line break, which would end the list's line";
        if (c == '#')
            return "holds '#', which ends a field of the version reply";
    }
    if (gbk.empty())
        return "is not UTF-8 text that GBK can hold";
    if (IsBlank(utf8.front()) || IsBlank(utf8.back()))
        return "begins or ends with white space, which a client drops from the list's value";
    if (utf8.size() >= 2 && (utf8.front() == '"' || utf8.front() == '\'') && utf8.back() == utf8.front())
        return "is enclosed in quotes, which a client drops from the list's value";
    if (gbk.size() > kLongestListValue)
        return "is longer than the " + std::to_string(kLongestListValue) + " bytes a client reads";
    return "";
}

}  // namespace

std::string OfferedVersion(const std::string& utf8)
{
    const std::string gbk = Utf8ToGbk(utf8);
    const std::string why = WhyUnreadable(utf8, gbk);
    if (!why.empty())
        throw std::runtime_error("the version \"" + utf8 + "\" " + why);
    return gbk;
}

}  // namespace release_server
