// Installs staged files and records their version, all or nothing: once it
// returns, the install directory holds either every new file and the record
// the new version, or every old file and the record its old version. A
// process that ends on the way leaves a journal from which the next start
// finishes or undoes the installation (InstallRecovery.h). The journal's
// states and invariants: docs/architecture.md, "The installation journal".
//
// The order: the journal ("preparing") and the new manifest; a copy of each
// staged file beside its target, then all of them on disk; the journal
// ("switching"); for each file, the old one moved aside and the new copy
// moved into its place, then
// the moves on disk; the journal ("committed"); the record; the manifest;
// the old files removed; the journal removed. A file a complete release
// removes is switched like the others, with nothing moved into its place.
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

// What an installation is asked to do.
struct InstallRequest {
    std::vector<StagedFile> staged;  // each name once
    // Every name the release's list names, staged or already in place.
    std::vector<CString> listed;
    // The release is the whole product (the list's "Complete=1"): a file the
    // manifest (InstallManifest.h) says this updater installed, with the
    // bytes it installed, and that no name of `listed` or `kept` names, is
    // removed.
    bool complete = false;
    // Names a complete release never removes, listed or not.
    std::vector<CString> kept;
};

// Installs each of `request.staged` from `stagingDirectory` into
// `installDirectory`, removes what a complete release no longer names, and
// records `version` and the new manifest. False when nothing was installed:
// an install directory that is not a plain directory path (InstallPaths.h),
// a target that is a directory, read-only, otherwise not a plain file or
// changed while it was installed, a name of the installation's own, a path
// too long for the Windows file functions, a copy, move or journal that
// could not be written, a record that does not take the version, or an
// earlier installation that could not be undone.
//
// A new copy's or a backup's name beside a target that something already
// holds, which no journal of this directory accounts for, does not stop
// the installation: what holds it is moved to the first free "<name>.<n>"
// and kept, and its new path added to `setAside`, for the run's log.
bool InstallStagedFiles(const CString& stagingDirectory, const InstallRequest& request,
                        const CString& installDirectory, const CString& version, std::vector<CString>& setAside);
