// Files put in place whole, for a tree that a web server serves while it is
// written: each is written under a temporary name in its target's
// directory, flushed to disk and renamed over the target, so a reader finds
// the old file or the new one, never a part of one, and a crash leaves no
// half-written file under the target's name. Every function throws
// std::runtime_error naming the path and the system's reason.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace release_server {

void PlaceText(const std::filesystem::path& target, const std::string& bytes);
void PlaceCopy(const std::filesystem::path& source, const std::filesystem::path& target);
// The sources' bytes end to end, in their order.
void PlaceConcatenation(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& target);

// Flushes the names in `directory` to disk: what was renamed into it stays
// there after a crash.
void SyncDirectory(const std::filesystem::path& directory);

// `directory`, made readable and searchable by everyone when it has to be
// made, since a web server reads the tree as a user of its own.
void MakeDirectory(const std::filesystem::path& directory);

}  // namespace release_server
