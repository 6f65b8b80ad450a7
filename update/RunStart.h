// What a run begins with, before it asks anything of the network: the
// install and temporary directories and the installed version captured,
// the run's log started with them, and what the program's start did with
// an installation an earlier process left cut off.
#pragma once

#include "UpdateRun.h"

void StartRun(UpdateRun& run);
