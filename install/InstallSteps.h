// The steps an installation and its recovery share. Each is safe to repeat:
// it looks at what is there before it touches anything, so a step cut off
// by the end of the process is simply taken again. None touches a file the
// journal does not show to be the installation's own: a new copy or a
// switched-in file holds the new file's bytes (a new copy still being made
// may hold fewer), a backup is the old file moved aside.
#pragma once

#include "InstallJournal.h"

enum class RollBackResult {
    Done,
    Failed,   // some file could not be put back; the journal still says what is left
    NotOurs,  // a file the undo would touch is not as the journal records; nothing was touched
};

// Puts the install directory back as it was before `journal`'s installation:
// new copies removed, files that had none removed once switched in, old
// files moved back.
RollBackResult RollBack(Journal& journal);
// Writes the version into the record; true once the record reads it back.
bool RecordVersion(const CString& version);
// Whether each backup a committed installation left is the old file it
// moved aside; such backups are then left for Settle to remove.
bool BackupsAreOurs(const Journal& journal);
void LeaveBackupsToSettle(Journal& journal);
// Ends `journal`'s installation: removes what leftovers it can, and keeps
// the journal, now holding only the rest (a backup of a program file still
// in use, which Windows lets one rename but not remove), or removes it when
// none remain. A leftover that is not the backup it was is forgotten,
// untouched. False when the journal could not be brought up to date; it
// then still holds what it held.
bool Settle(Journal& journal);
// Whether every leftover of `journal` that is there is the backup it was.
bool LeftoversAreOurs(const Journal& journal);
