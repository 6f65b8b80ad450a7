// The version record: which version of the product this machine has, kept in
// "TAVROUpdate.ini" in the Windows directory (the user's configuration
// directory on Linux), section "Version", keys "Ver" and "Author".
#pragma once

#include "framework.h"

// The version a machine has before its first update, and the one a missing
// record reads as.
extern const char kInitialVersion[];

CString VersionRecordPath();
// Writes the initial record when the record reads as the initial version;
// returns the version read.
CString SeedVersionRecord();
CString ReadInstalledVersion();
// FALSE when the record could not be written; it then keeps what it had.
BOOL WriteInstalledVersion(CString version);
