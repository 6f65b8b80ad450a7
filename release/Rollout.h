// A staged rollout: the share of installs that may take a release now, the
// list's optional "Rollout=<percent>" (after "Ver", covered by the
// signature like every key). Each install has a place in line of its own,
// a number from 0 to 99 drawn once at random (install/PlaceInLine.h), and
// takes the release when its place is below the share: a share of 0 holds
// every install back, 100 lets every one through, and widening the share
// lets through the same installs as before and more. A list without the
// key is for every install.
#pragma once

#include "ReleaseRefusal.h"
#include "framework.h"

#include <optional>

// The number of places in line, and so the most a share can be.
constexpr int kRolloutPlaces = 100;

struct RolloutShare {
    Refusal refusal = Refusal::None;  // RolloutMalformed for a value that is no share
    std::optional<int> percent;       // nullopt: the list has no such key, and is for every install
};

// The share that the list's value gives (nullopt: no "Rollout" key): an
// integer from 0 to 100 in decimal digits alone; anything else, the empty
// value among them, is a malformed list.
RolloutShare ReadRolloutShare(const std::optional<CString>& value);

// Whether the install at `place` (0 to 99) takes a release offered to
// `percent` of the installs.
bool TakesRollout(int place, int percent);
