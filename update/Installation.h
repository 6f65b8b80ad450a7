// The last phase of a run: the staged files installed into the install
// directory and the new version recorded, all or nothing
// (InstallTransaction.h), the downloads removed, and the setup program
// opened.
#pragma once

#include "UpdateRun.h"

void InstallUpdate(UpdateRun& run);
