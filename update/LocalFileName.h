// The name a listed file is staged and installed under: its URL's text after
// the last '/', byte for byte (a query, a fragment, percent escapes all stay
// part of it).
#pragma once

#include "framework.h"

CString LocalFileName(const CString& url);

// Whether `name` names a file directly inside the staging directory on every
// system the program runs on, and the same file on each. Empty names, "."
// and "..", backslashes and the characters no Windows file name may hold
// (<>:"|?* and control bytes) do not: a backslash in particular would reach
// outside the staging directory. Nor do the names Windows takes for devices
// (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$, in any
// letter case, with or without an extension: "nul.txt", "COM1.dll"), where a
// download would write to the device, nor names ending in a dot or a space,
// which Windows drops, so that the file would be another one.
bool IsStageableName(const CString& name);
