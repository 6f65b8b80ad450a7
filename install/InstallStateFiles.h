// Where an installation keeps its state beside the version record. The
// record is one for the machine, while the updater installs into whatever
// directory it is started in: each install directory has a journal (and a
// new manifest) of its own, named by a digest of the directory's path, so
// that only a start in that directory finds it, and a start elsewhere
// neither follows nor disturbs it.
#pragma once

#include "framework.h"

// "TAVROUpdate-<16 hex digits>" + suffix: the first 64 bits of the SHA-256
// of `directory`'s bytes, as the program names the directory.
CString InstallStateName(const CString& directory, const char* suffix);
// That name beside the version record.
CString InstallStatePath(const CString& directory, const char* suffix);
