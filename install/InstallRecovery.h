// Finishing or undoing, at the start of the program, an installation that
// the end of an earlier process cut off. Called before anything reads the
// version record; with no journal it costs a look for one.
//
// A journal "preparing" or "switching" is undone: new copies removed, files
// switched in removed or put back as they were. One "committed" is finished:
// the version recorded, then the old files removed; when the record cannot
// take the version after all, it is undone instead. Leftovers are removed
// when they can be; the journal goes once nothing is left to do.
//
// Only the journal of the directory this start installs into is read
// (InstallStateFiles.h); another directory's waits for a start there.
// Nothing is touched that the journal does not show to be the
// installation's own (InstallSteps.h), and nothing outside that directory:
// a journal names files by their bytes, which anyone may know of a file
// anywhere. A journal that cannot be read, names another directory, one
// that is not a plain directory path (InstallPaths.h) or a path that is not
// the installation's, or whose files are not as it records, is set aside
// under its name with ".rejected" after it, and nothing else is touched.
#pragma once

#include "framework.h"

enum class Recovery {
    NothingToDo,  // no journal
    Finished,     // the cut-off installation is complete and recorded
    Undone,       // the install directory is as it was before it
    Unfinished,   // some file could not be dealt with; the journal stays for the next start
    SetAside,     // the journal was not followed
};

Recovery RecoverInterruptedInstallation(const CString& installDirectory);
// What the program's start recovered, for the run's log: the value
// RecoverInterruptedInstallation last returned, NothingToDo before.
Recovery StartRecovery();
