// The update list's keys as the run reads them from the stored list.
#pragma once

#include "ExpectedFile.h"
#include "UpdateListRules.h"

// Entry `index` (1 for "s1" and "h1") of the list at `listPath`.
EntryValues ReadEntryValues(const CString& listPath, int index);
// The list's own keys.
ListValues ReadListValues(const CString& listPath);
