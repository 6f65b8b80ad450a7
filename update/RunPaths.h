// Where a run keeps its downloads: the update list and the staging
// directory, both in the temporary directory.
#pragma once

#include "framework.h"

// The temporary directory followed by "TemUpLst.ini".
CString UpdateListPath(const CString& tempDirectory);
// The temporary directory followed by "upTemp\"; it ends with a separator.
CString StagingDirectory(const CString& tempDirectory);
// The staging directory as the shell names it for a delete: without its
// trailing separator.
CString StagingDirectoryName(const CString& tempDirectory);

// Whether the run may delete below `tempDirectory`: only when it is an
// absolute path ending with a separator. A temporary directory that could
// not be queried would make the run's paths relative to the install
// directory, and a delete there would remove the user's files.
bool IsUsableTempDirectory(const CString& tempDirectory);
