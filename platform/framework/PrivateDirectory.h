// Directories that only this process's user can change: where a run keeps
// its working files, since the temporary directory may be shared with
// other users (Linux's /tmp; a TEMP that several users write on Windows).
// Implemented by each platform. Paths are absolute, in the program's form.
#pragma once

#include <vector>

#include "CString.h"

namespace private_directory {

// Makes the directory `path` for this user alone (Linux: mode 0700;
// Windows: an access list that grants the process's user alone, inherited
// by what it holds). Fails when anything stands at `path` already.
bool Make(const CString& path);

// Makes a new directory in `parent` (which ends with a separator), named
// `prefix` and six characters chosen at random, as Make does; its path
// with a separator at its end, or the empty text when none could be made.
CString MakeNew(const CString& parent, const char* prefix);

// Whether `path` is this user's own directory, which no one else can
// replace or write into: a directory, not a link or a reparse point,
// owned by the process's user (on Windows its token's user or the owner it
// gives what it makes, the Administrators group for an elevated
// administrator), on Linux with no permission for anyone else.
bool IsOwn(const CString& path);

// The names of the entries of `directory` that begin with `prefix`; none
// when it cannot be read.
std::vector<CString> NamesStartingWith(const CString& directory, const char* prefix);

}  // namespace private_directory
