// A version's list put in place in a tree, with the same list gzipped
// beside it, list.ini.gz, which nginx's gzip_static sends to a client
// that accepts gzip: a list of many files is mostly URLs and hex digits,
// and arrives in about a third of its bytes. Both are put in place whole
// (PlacedFile.h), the gzipped one first; both are the same signed list,
// so whichever a client gets, it gets the same bytes.
#pragma once

#include <filesystem>
#include <string>

namespace release_server {

// Throws std::runtime_error, naming the path or zlib's reason, when a step fails.
void PlaceList(const std::filesystem::path& target, const std::string& text);

// `text` as one gzip member, as `gzip -9` writes it.
std::string Gzipped(const std::string& text);

}  // namespace release_server
