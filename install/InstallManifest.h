// The installed manifest: what this updater has installed, kept beside the
// version record as TAVROUpdate.manifest, so that a release that says it is
// the whole product (the list's "Complete=1") can remove a file it no longer
// names, and only a file this updater put there with the bytes it put.
//
// Text, one file a line, in the order they were first installed:
//   TAVROUpdate manifest
//   directory C:\Program Files\TAVRO   the install directory they are in
//   <size> <sha256> <name>             the file's size and SHA-256 as installed
//   end
// The record is one for the machine (on Windows, in the Windows directory),
// so the manifest names the directory it speaks of: started in another, the
// updater knows no file there as its own.
//
// An installation writes the manifest it will leave as the new manifest of
// its directory (InstallStateFiles.h) before it changes any file, and renames it over
// the manifest once the record holds the new version, inside the same
// journal (InstallJournal.h): an installation undone removes the new one.
#pragma once

#include <optional>
#include <vector>

#include "FileDigest.h"
#include "framework.h"

struct ManifestFile {
    CString name;
    FileDigest digest;
};

// The files the manifest says this updater installed in `directory`; none
// when there is no manifest, or it speaks of another directory. nullopt
// when one is there but cannot be read: then no file is known to be this
// updater's.
std::optional<std::vector<ManifestFile>> ReadManifest(const CString& directory);
// Writes `files`, in `directory`, as the new manifest, on disk.
bool WriteNewManifest(const CString& directory, const std::vector<ManifestFile>& files);
// Puts the new manifest of `directory` in the manifest's place, on disk;
// true when there is none (it is in place already).
bool CommitNewManifest(const CString& directory);
// Removes the new manifest of `directory`, if there is one, on disk.
void RemoveNewManifest(const CString& directory);
