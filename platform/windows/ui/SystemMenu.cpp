#include "WindowSystem.h"

#include "GbkText.h"

HMENU wsys::GetSystemMenu(HWND window, BOOL revert)
{
    return window != nullptr && IsWindow(window) ? ::GetSystemMenu(window, revert) : nullptr;
}

BOOL wsys::EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    return static_cast<BOOL>(::EnableMenuItem(menu, item, flags));
}

BOOL wsys::AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const CString& text)
{
    const std::wstring wide = win32ui::WideFromGbk(text);
    return AppendMenuW(menu, flags, item, (flags & MF_SEPARATOR) ? nullptr : wide.c_str());
}
