// The last phase of a run: the staged files copied into the install
// directory, the new version recorded, the downloads removed, and the setup
// program opened.
#pragma once

#include "UpdateRun.h"

void InstallUpdate(UpdateRun& run);
