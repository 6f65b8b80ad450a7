// Controls by ID, their text, visibility and state. Called from another
// thread, each of these is a message sent to the window's own thread and
// handled before the call returns; a window that is gone ignores the call.
#include "WindowSystem.h"

#include "GbkText.h"

namespace {

bool isLive(HWND window) { return window != nullptr && IsWindow(window); }

}  // namespace

HWND wsys::GetDlgItem(HWND dialog, int id) { return isLive(dialog) ? ::GetDlgItem(dialog, id) : nullptr; }

HWND wsys::DialogOf(HWND control)
{
    return isLive(control) && (GetWindowLongW(control, GWL_STYLE) & WS_CHILD) ? GetParent(control) : nullptr;
}

// The focus belongs to the input state of the dialog's own thread, which a
// worker's GetFocus does not see.
HWND wsys::FocusOf(HWND dialog)
{
    GUITHREADINFO input{};
    input.cbSize = sizeof input;
    if (!isLive(dialog) || !GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &input))
        return nullptr;
    HWND focus = input.hwndFocus;
    return focus != nullptr && (focus == dialog || IsChild(dialog, focus)) ? focus : nullptr;
}

void wsys::SetText(HWND window, const CString& text)
{
    if (isLive(window))
        SetWindowTextW(window, win32ui::WideFromGbk(text).c_str());
}

BOOL wsys::Show(HWND window, int command) { return isLive(window) ? ::ShowWindow(window, command) : FALSE; }

BOOL wsys::Enable(HWND window, BOOL enable) { return isLive(window) ? EnableWindow(window, enable) : FALSE; }

LRESULT wsys::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return isLive(window) ? SendMessageW(window, message, wParam, lParam) : 0;
}

BOOL wsys::IsIconic(HWND window) { return isLive(window) ? ::IsIconic(window) : FALSE; }

BOOL wsys::GetClientRect(HWND window, RECT* rect) { return isLive(window) ? ::GetClientRect(window, rect) : FALSE; }
