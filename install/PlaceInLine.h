// This install's place in line for staged rollouts (release/Rollout.h): a
// number from 0 to 99 drawn once from the system's random source for each
// install directory, and kept beside the manifest, never in the version
// record, whose format stays as it is. The file is named by the SHA-256 of
// the directory's path, TAVROUpdate.place-<16 hex digits>, so that every
// directory the updater installs into keeps its own place across runs:
//   TAVROUpdate place
//   directory C:\Program Files\TAVRO   the install directory it is the place of
//   place 37
//   end
// The file is made once, exclusively and on disk, never through a link, and
// is never changed: the same install decides the same way at every run
// until the share changes. One that is not a plain file, or cannot be read,
// or does not read as this directory's place, is removed and drawn anew.
#pragma once

#include "framework.h"

#include <optional>

CString PlaceInLinePath(const CString& installDirectory);

// The place of `installDirectory`, drawn and kept when it has none yet;
// nullopt when none can be kept (the random source gave nothing, the
// directory beside the record cannot be written, a directory stands at the
// file's name), which no run may take for a place.
std::optional<int> PlaceInLine(const CString& installDirectory);
