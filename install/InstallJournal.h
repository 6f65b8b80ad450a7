// The installation's journal: what an installation under way has done, kept
// beside the version record so that the next start of the program in the
// same install directory finds it: each directory has a journal of its own
// (InstallStateFiles.h), "TAVROUpdate-<key>.journal".
// Each change of state replaces the whole journal in one step and on disk
// before the installation goes on. Its states, what is on disk in each and
// the invariants every step keeps: docs/architecture.md, "The installation
// journal".
//
// The journal is text, one field a line:
//   TAVROUpdate installation
//   state switching                   preparing, switching, committed or cleanup
//   directory C:\Program Files\TAVRO  the install directory
//   version 2.0.1.0                   the version being installed
//   old <size> <sha256> <id> a.dll    a file that replaces an old one
//   new <size> <sha256> b.dat         a file that had none
//   gone <id> c.dat                   a file the release no longer names, removed
//   leftover <id> C:\...\c.dll.tavro-old  a backup that could not be removed yet
//   end
// <size> and <sha256> are those of the new file; <id> is the old file's
// identity (DurableFiles.h) as volume:file:size:modified, which its backup
// keeps. They let the recovery tell its own files from any other
// (InstallRecovery.h).
#pragma once

#include <optional>
#include <vector>

#include "DurableFiles.h"
#include "FileDigest.h"
#include "framework.h"

enum class JournalState {
    Preparing,  // new copies are being put beside their targets
    Switching,  // every new copy is on disk; files are being switched
    Committed,  // every file is switched; the record is next
    Cleanup,    // only leftovers remain
};

struct JournalFile {
    CString name;  // a plain file name in the install directory
    FileDigest newFile;                        // none when `removed`
    std::optional<durable::FileIdentity> old;  // none when the name had no file
    bool removed = false;                      // moved aside with no new file in its place
};

struct JournalLeftover {
    CString path;
    durable::FileIdentity identity;
};

struct Journal {
    JournalState state = JournalState::Preparing;
    CString directory;
    CString version;
    std::vector<JournalFile> files;
    std::vector<JournalLeftover> leftovers;
};

enum class JournalFound { None, Read, Unusable };

// The journal of `directory`. None when there is none; Unusable when it is
// there but cannot be read, names another directory, or names a path that
// is not the installation's to touch.
JournalFound ReadJournal(const CString& directory, Journal& journal);
// Writes the journal of `journal.directory`.
bool WriteJournal(const Journal& journal);
// Removes the journal of `directory`, and a new one that a write left
// unfinished.
bool RemoveJournal(const CString& directory);
// Removes a new journal that a write left unfinished, when there is one.
void RemoveUnfinishedJournal(const CString& directory);
// Moves the journal of `directory` out of the way, to the same name with
// ".rejected" after it, where it stays for whoever looks into what wrote it.
bool SetJournalAside(const CString& directory);

// Whether every field of `journal` can be written as a line.
bool IsJournalText(const CString& text);
