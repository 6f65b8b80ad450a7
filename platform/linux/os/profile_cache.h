// What the profile functions see of a file on disk.
//
// The run reads the update list entry by entry, one call each; reading and
// parsing the whole list once per entry would cost time quadratic in its
// length. So the parsed text of the file read last is kept, and handed out
// again while the file on disk is provably the one it was parsed from: every
// call compares the file's identity (device, inode, size, modification and
// change times to the nanosecond) with the one it had when it was read.
// A file whose change time lies within a clock tick of its reading could
// change once more without its identity changing; its text is not kept.
#pragma once

#include "ProfileText.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

struct ProfileFileContents {
    std::string bytes;
    std::optional<mode_t> mode;  // empty when the file does not exist yet
};

// The whole file, read afresh; a missing file reads as empty. False with
// errno set when the file exists but cannot be read, so that a write never
// replaces a file it could not see.
bool ReadProfileFile(const std::string& path, ProfileFileContents& contents);

// The parsed text of the file at `path` as it is on disk now (an empty text
// for a missing file); nullptr with errno set when it exists but cannot be
// read. Safe to call from several threads.
std::shared_ptr<const ProfileText> CurrentProfileText(const std::string& path);

// Drops what is kept of `path`, once a write has replaced it.
void ForgetProfileText(const std::string& path);
