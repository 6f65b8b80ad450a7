/*
 * Converts the whole text in a single iconv call; text that fails to convert gives an empty
 * string, while a system lacking the converter throws.
 */
#include "Utf8ToGbk.h"

#include <iconv.h>

#include <stdexcept>
#include <vector>

namespace release_server {

std::string Utf8ToGbk(const std::string& utf8)
{
    if (utf8.empty())
        return "";
    const iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("this system cannot convert UTF-8 to GBK");
    // GBK never needs more bytes than UTF-8 for the same text.
    std::vector<char> out(utf8.size());
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outAt = out.data();
    size_t outLeft = out.size();
    const size_t converted = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    // On success outAt is just past the last byte written, which may be well short of the buffer's
    // end.
    return converted == static_cast<size_t>(-1) ? "" : std::string(out.data(), outAt);
}

}  // namespace release_server
