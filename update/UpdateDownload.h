// The second phase of a run: the update list and every file it names,
// downloaded into the staging directory.
#pragma once

#include "UpdateRun.h"

// True when the list and every listed file have arrived; otherwise the
// dialog is left in the failed state and nothing has been installed.
bool DownloadUpdate(UpdateRun& run);
