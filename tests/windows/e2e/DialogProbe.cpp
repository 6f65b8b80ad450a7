#include "DialogProbe.h"

#include <commctrl.h>

#include <vector>

namespace e2e {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
}

std::string DialogProbe::Text(int id) const
{
    std::vector<wchar_t> text(512, L'\0');
    const UINT length = GetDlgItemTextW(dialog_, id, text.data(), static_cast<int>(text.size()));
    return Utf8(std::wstring(text.data(), length));
}

bool DialogProbe::Visible(int id) const { return IsWindowVisible(control(id)) != FALSE; }

bool DialogProbe::Enabled(int id) const { return IsWindowEnabled(control(id)) != FALSE; }

int DialogProbe::ProgressPosition(int id) const { return static_cast<int>(SendMessageW(control(id), PBM_GETPOS, 0, 0)); }

void DialogProbe::Click(int id) const { SendMessageW(control(id), BM_CLICK, 0, 0); }

}  // namespace e2e
