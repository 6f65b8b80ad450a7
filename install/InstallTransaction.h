// Installs staged files and records their version, all or nothing: once it
// returns, the install directory holds either every new file and the record
// the new version, or every old file and the record its old version. A
// process that ends on the way leaves a journal from which the next start
// finishes or undoes the installation (InstallRecovery.h). The journal's
// states and invariants: docs/architecture.md, "The installation journal".
//
// The order: the journal ("preparing"); a copy of each staged file beside
// its target, then all of them on disk; the journal ("switching"); for each
// file, the old one moved aside and the new copy moved into its place, then
// the moves on disk; the journal ("committed"); the record; the old files
// removed; the journal removed.
#pragma once

#include <vector>

#include "FileDigest.h"
#include "framework.h"

// A file that passed its checks in the staging directory, and the size and
// hash its bytes had then: what the journal records of it.
struct StagedFile {
    CString name;
    FileDigest digest;
};

// Installs each of `files` from `stagingDirectory` into `installDirectory`
// and records `version`. False when nothing was installed: an install
// directory that is not a plain directory path (InstallPaths.h), a target
// that is a directory, read-only, otherwise not a plain file or changed
// while it was installed, a name of the
// installation's own, a path too long for the Windows file functions, a
// copy, move or journal that could not be written, a record that does not
// take the version, or an earlier installation that could not be undone.
bool InstallStagedFiles(const CString& stagingDirectory, const std::vector<StagedFile>& files,
                        const CString& installDirectory, const CString& version);
