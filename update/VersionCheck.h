// The first phase of a run: is an update due?
#pragma once

#include "UpdateRun.h"

// Asks the endpoint, once the run has started (RunStart.h). True when the
// offered version is greater than the installed one; otherwise the dialog
// is left in the failed or the no-update-needed state.
bool CheckForUpdate(UpdateRun& run);
