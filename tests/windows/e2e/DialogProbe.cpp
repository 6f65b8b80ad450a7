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

bool DialogProbe::HasFocus(int id) const
{
    GUITHREADINFO input{};
    input.cbSize = sizeof input;
    return GetGUIThreadInfo(GetWindowThreadProcessId(dialog_, nullptr), &input) && input.hwndFocus != nullptr &&
           input.hwndFocus == control(id);
}

void DialogProbe::Click(int id) const { SendMessageW(control(id), BM_CLICK, 0, 0); }

bool DialogProbe::PressKey(WORD virtualKey) const
{
    SetForegroundWindow(dialog_);
    if (GetForegroundWindow() != dialog_)
        return false;
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = virtualKey;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, keys, sizeof keys[0]) == 2;
}

}  // namespace e2e
