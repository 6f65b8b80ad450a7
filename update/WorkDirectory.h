// The run's working directory: a directory of this user's own in the
// temporary directory, which other users may write too. It holds what the
// run writes but its log: the update list as it arrived ("TemUpLst.ini")
// and the staging directory ("upTemp\"), names that in a shared temporary
// directory anyone could take first, or replace while the run goes. The
// next run of the same user takes over an earlier run's.
#pragma once

#include "framework.h"

// The working directories' names: this, then six characters chosen at
// random when one is made.
constexpr char kWorkDirectoryPrefix[] = "TAVROUpdate-";

// An earlier run's working directory in `tempDirectory` that is this user's
// own (PrivateDirectory.h), else a new one; it ends with a separator. The
// empty text when there is neither.
CString OpenWorkDirectory(const CString& tempDirectory);
