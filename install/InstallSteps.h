// The steps an installation and its recovery share. Each is safe to repeat:
// it looks at what is there before it touches anything, so a step cut off
// by the end of the process is simply taken again.
#pragma once

#include "InstallJournal.h"

// Puts the install directory back as it was before `journal`'s installation:
// new copies removed, files that had none removed once switched in, old
// files moved back. False when some file could not be put back.
bool RollBack(Journal& journal);
// Writes the version into the record; true once the record reads it back.
bool RecordVersion(const CString& version);
// The backups of a committed installation, left for Settle to remove.
void LeaveBackupsToSettle(Journal& journal);
// Ends `journal`'s installation: removes what leftovers it can, and keeps
// the journal, now holding only the rest (a backup of a program file still
// in use, which Windows lets one rename but not remove), or removes it when
// none remain.
void Settle(Journal& journal);
