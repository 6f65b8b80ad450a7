// Whether this install takes a release offered to a share of the installs
// (release/Rollout.h): decided once the list is verified and parsed, before
// any file of it is fetched.
#pragma once

#include "ReleaseList.h"
#include "UpdateRun.h"

// True when the list is for this install: it names no share, or this
// install's place in line is below the share. Otherwise the run has ended:
// as "no update needed" for an install held back, with its place and the
// share in the log; refused for a share that is no integer from 0 to 100;
// failed when no place in line can be kept for the install directory.
bool TakesRelease(UpdateRun& run, const ReleaseList& list);
