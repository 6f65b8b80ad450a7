/*
 * Turns GBK text into UTF-8 through iconv and, as a separate step, strips mnemonic marks.
 */
#include "GbkText.h"

#include <iconv.h>

#include <cerrno>

std::string GbkToUtf8(const std::string& gbk)
{
    iconv_t converter = iconv_open("UTF-8", "CP936");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return gbk;
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    while (inLeft > 0) {
        char* at = buffer;
        size_t room = sizeof buffer;
        const size_t done = iconv(converter, &in, &inLeft, &at, &room);
        // Keeps what was converted before any stop; on E2BIG the advanced in and inLeft let the
        // next pass resume with an empty buffer.
        out.append(buffer, at);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off character: skip its first byte.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return out;
}

std::string WithoutMnemonicMarks(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipping to the next byte copies it unexamined, so "a&&b" gives "a&b"; a final lone "&"
        // stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}
