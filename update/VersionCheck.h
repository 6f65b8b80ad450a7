// The first phase of a run: is an update due?
#pragma once

#include "UpdateRun.h"

// Captures the run's directories and versions and asks the endpoint. True
// when the offered version is greater than the installed one; otherwise the
// dialog is left in the failed or the no-update-needed state.
bool CheckForUpdate(UpdateRun& run);
