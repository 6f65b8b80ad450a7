// The program's INI access. Every file it reads or writes keeps its keys in
// section "Version".
#pragma once

#include "framework.h"

#include <optional>

// The key's text, cut to 259 bytes; `defaultText` when the file, the section
// or the key is missing.
CString ReadVersionKey(const CString& file, const char* key, const char* defaultText);
int ReadVersionKeyInt(const CString& file, const char* key, int defaultValue);
// Whether the section holds the key at all, whatever its value.
bool HasVersionKey(const CString& file, const char* key);
// The key's text, cut to 259 bytes; nullopt when the file, the section or
// the key is missing, which an empty text is not.
std::optional<CString> ReadOptionalVersionKey(const CString& file, const char* key);

enum class KeyText { Missing, TooLong, Read };
// The key's whole text into `value`, or why there is none: the key is
// missing (the file or the section too), or its text is longer than the
// 259 bytes a read gives.
KeyText ReadWholeVersionKey(const CString& file, const char* key, CString& value);
BOOL WriteVersionKey(const CString& file, const char* key, const char* value);
