// The program's texts are GBK bytes; the windows get UTF-16, so that they
// show right whatever ANSI code page the system runs with.
#pragma once

#include <string>

#include "CString.h"

namespace win32ui {

std::wstring WideFromGbk(const CString& text);
CString GbkFromWide(const wchar_t* text, int length);

}  // namespace win32ui
