// Icons and strings from the program's own resources.
#include "WindowSystem.h"

#include "GbkText.h"

HICON wsys::LoadIcon(UINT resourceId) { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId)); }

CString wsys::LoadString(UINT id)
{
    // A buffer size of 0 gives the resource's own text in place, whatever
    // its length.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return win32ui::GbkFromWide(text, length);
}
