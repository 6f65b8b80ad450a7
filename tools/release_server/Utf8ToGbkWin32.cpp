/*
 * Converts by way of UTF-16, calling each Windows function twice: once to learn the size, once to
 * fill a buffer of that size.
 */
#include "Utf8ToGbk.h"

#include <windows.h>

namespace release_server {

namespace {

// GBK is Windows' code page 936.
constexpr UINT kGbk = 936;

}  // namespace

std::string Utf8ToGbk(const std::string& utf8)
{
    const int utf8Size = static_cast<int>(utf8.size());
    const int wideSize = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Size, nullptr, 0);
    // Zero covers both malformed UTF-8, because of MB_ERR_INVALID_CHARS, and empty input, which
    // the function rejects.
    if (wideSize == 0)
        return "";
    std::wstring wide(static_cast<size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Size, &wide[0], wideSize);
    // A character GBK lacks would become '?' unnoticed; the flag tells.
    BOOL lossy = FALSE;
    // WC_NO_BEST_FIT_CHARS stops look-alike substitutes, so unmappable characters set the flag.
    const int gbkSize = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, nullptr, 0, nullptr, &lossy);
    if (gbkSize == 0 || lossy)
        return "";
    std::string gbk(static_cast<size_t>(gbkSize), '\0');
    WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, &gbk[0], gbkSize, nullptr, nullptr);
    return gbk;
}

}  // namespace release_server
