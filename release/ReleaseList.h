// The update list as a run uses it: read once, in memory, from the bytes
// that arrived, which are the bytes its signature covers. Every value a run
// takes from the list comes from here; nothing reads a stored list back, so
// no one who can change a file after it arrived can change what is
// installed.
//
// The list is read by the rules the profile functions read a stored list by
// (ProfileText.h): section "Version", the first section and the first key
// of a name win, names in any letter case, blanks around names and values
// and one pair of quotes around a value do not count, lines end at LF, CR LF
// or a CR alone, a UTF-8 byte-order mark is skipped. A value is the key's
// text as a read into a buffer gives it to the run, up to its first zero
// byte; one longer than the 259 bytes a read keeps stays whole here, for
// the run to refuse rather than to cut.
#pragma once

#include "ExpectedFile.h"
#include "UpdateListRules.h"
#include "framework.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most a read of one of the list's values gives the run: a URL or a
// version longer than this would be cut, and so not the list's.
constexpr size_t kLongestListValue = 259;

// An entry's values are views into the list's bytes, which the list keeps:
// a list of 100,000 files holds each value once, where it arrived.
struct ListEntry {
    int number;            // i of "f<i>"
    std::string_view url;  // "f<i>"
    EntryValues values;    // "s<i>" and "h<i>"
};

struct ReleaseList {
    std::shared_ptr<const std::string> bytes;  // as they arrived
    // "MaxF", read as a signed number as the profile's integer read gives
    // it; nullopt when the list has no such key, and so is no update list.
    std::optional<int> fileCount;
    // The entries of the numbers 1 to fileCount that the list holds, by
    // number; the keys "f<i>" are written with "%d", so "f01" is none. What
    // the list lacks costs nothing, whatever fileCount says.
    std::vector<ListEntry> entries;
    ListValues values;  // "Ver" and "Expires"
    // "Complete=1": the list names every file of the product, so a file
    // this updater installed that it no longer names is removed.
    bool complete = false;
};

ReleaseList ReadReleaseList(std::string bytes);
