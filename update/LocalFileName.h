// The name a listed file is staged and installed under: its URL's text after
// the last '/', byte for byte (a query, a fragment, percent escapes all stay
// part of it).
#pragma once

#include "framework.h"

CString LocalFileName(const CString& url);

// Whether `name` names a file directly inside the staging directory on every
// system the program runs on. Empty names, "." and "..", backslashes and the
// characters no Windows file name may hold (<>:"|?* and control bytes) do
// not: a backslash in particular would reach outside the staging directory.
bool IsStageableName(const CString& name);
