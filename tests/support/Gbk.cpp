#include "Gbk.h"

#include <iconv.h>

#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

std::string convert(const std::string& input, const char* to, const char* from)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no converter");
    std::vector<char> out(input.size() * 4 + 4);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* outAt = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == static_cast<size_t>(-1))
        return "<not " + std::string(from) + ">";
    return std::string(out.data(), outAt);
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return convert(gbk, "UTF-8", "GBK"); }
std::string Utf8ToGbk(const std::string& utf8) { return convert(utf8, "GBK", "UTF-8"); }

}  // namespace testsupport
