#include "GbkText.h"

namespace win32ui {

namespace {
constexpr UINT kGbk = 936;
}

std::wstring WideFromGbk(const CString& text)
{
    if (text.IsEmpty())
        return std::wstring();
    const int length = MultiByteToWideChar(kGbk, 0, text.GetString(), text.GetLength(), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(kGbk, 0, text.GetString(), text.GetLength(), &wide[0], length);
    return wide;
}

CString GbkFromWide(const wchar_t* text, int length)
{
    if (length <= 0)
        return CString();
    const int size = WideCharToMultiByte(kGbk, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string gbk(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(kGbk, 0, text, length, &gbk[0], size, nullptr, nullptr);
    return CString(gbk);
}

}  // namespace win32ui
