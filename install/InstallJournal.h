// The installation's journal: what an installation under way has done, kept
// beside the version record so that the next start of the program finds it
// whatever its current directory. Each change of state replaces the whole
// journal in one step and on disk before the installation goes on.
//
// The journal is text, one field a line:
//   TAVROUpdate installation
//   state switching                    preparing, switching, committed or cleanup
//   directory C:\Program Files\TAVRO   the install directory
//   version 2.0.1.0                    the version being installed
//   old player.dll                     a file that replaces an old one
//   new extra.dat                      a file that had none
//   leftover C:\...\x.dll.tavro-old    a backup that could not be removed yet
//   end
#pragma once

#include <vector>

#include "framework.h"

enum class JournalState {
    Preparing,  // new copies are being put beside their targets
    Switching,  // every new copy is on disk; files are being switched
    Committed,  // every file is switched; the record is next
    Cleanup,    // only leftovers remain
};

struct JournalFile {
    CString name;  // a plain file name in the install directory
    bool hadOld = false;
};

struct Journal {
    JournalState state = JournalState::Preparing;
    CString directory;
    CString version;
    std::vector<JournalFile> files;
    std::vector<CString> leftovers;
};

enum class JournalFound { None, Read, Unusable };

// None when there is no journal; Unusable when it is there but cannot be
// read, or names a path that is not the installation's to touch.
JournalFound ReadJournal(Journal& journal);
bool WriteJournal(const Journal& journal);
// Removes the journal, and a new one that a write left unfinished.
void RemoveJournal();
// Removes a new journal that a write left unfinished, when there is one.
void RemoveUnfinishedJournal();

// Whether every field of `journal` can be written as a line.
bool IsJournalText(const CString& text);
