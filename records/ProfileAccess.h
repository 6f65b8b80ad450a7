// The program's INI access to its version record, which keeps its keys in
// section "Version". The update list is not read through here: a run reads
// it from the bytes that arrived (ReleaseList.h).
#pragma once

#include "framework.h"

// The key's text, cut to 259 bytes; `defaultText` when the file, the section
// or the key is missing.
CString ReadVersionKey(const CString& file, const char* key, const char* defaultText);
BOOL WriteVersionKey(const CString& file, const char* key, const char* value);
