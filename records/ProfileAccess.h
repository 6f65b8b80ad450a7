// The program's INI access. Every file it reads or writes keeps its keys in
// section "Version".
#pragma once

#include "framework.h"

// The key's text, cut to 259 bytes; `defaultText` when the file, the section
// or the key is missing.
CString ReadVersionKey(const CString& file, const char* key, const char* defaultText);
int ReadVersionKeyInt(const CString& file, const char* key, int defaultValue);
// Whether the section holds the key at all, whatever its value.
bool HasVersionKey(const CString& file, const char* key);
BOOL WriteVersionKey(const CString& file, const char* key, const char* value);
