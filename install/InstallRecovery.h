// Finishing or undoing, at the start of the program, an installation that
// the end of an earlier process cut off. Called before anything reads the
// version record; with no journal it costs a look for one.
//
// A journal "preparing" or "switching" is undone: new copies removed, files
// switched in removed or put back as they were. One "committed" is finished:
// the version recorded, then the old files removed; when the record cannot
// take the version after all, it is undone instead. Leftovers are removed
// when they can be; the journal goes once nothing is left to do. A journal
// that cannot be read, or names paths that are not the installation's, is
// removed and nothing else touched.
#pragma once

void RecoverInterruptedInstallation();
