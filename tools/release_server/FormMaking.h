// A file's smaller forms as the publisher makes them, with zstd's own
// compressor, and the decoder the clients use (FileForms.h) to check that
// each turns back into the file:
// - the file compressed, as `zstd -19 FILE` writes it: one frame with its
//   content size and checksum;
// - a patch against an earlier version of the file (the base), as
//   `zstd -19 --patch-from=BASE FILE` makes it: the base as the
//   compressor's reference prefix, long-distance matching, and a window
//   that covers the larger of base and file, never above the largest a
//   client accepts (kFormWindowLogMax), so that matches reach across both.
// A form is worth a list's keys only when it saves enough: the file
// compressed at least a tenth of the file, a patch more than half of it.
#pragma once

#include "FileDigest.h"
#include "FileForms.h"
#include "Release.h"
#include "ReleaseRoutes.h"
#include "update_list/UpdateList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace release_server {

// How hard both forms are compressed: what `zstd -19` does.
constexpr int kFormLevel = 19;

// Each throws std::runtime_error, naming zstd's reason, when zstd fails.
std::string CompressedForm(const std::string& file);
std::string PatchForm(const std::string& base, const std::string& file);

// The window a patch of files of these sizes asks for: the smallest power
// of two above the larger, from 2^10 up to 2^kFormWindowLogMax.
unsigned PatchWindowLog(uint64_t baseSize, uint64_t fileSize);

bool CompressedWorthOffering(uint64_t formSize, uint64_t fileSize);
bool PatchWorthOffering(uint64_t formSize, uint64_t fileSize);

// What `form` decodes into, by the client's own decoder with its bounds,
// against `base` for a patch (nullptr for the file compressed): Ok only
// when it is exactly `expected`'s size and SHA-256.
FormResult DecodedForm(const std::string& form, const std::string* base, const FileDigest& expected);

// The suffixes of a form's file beside the file it turns into, in a tree:
// NAME.zst for the file compressed, NAME.<base's sha256>.patch for a patch.
std::string CompressedFormName(const std::string& fileName);
std::string PatchFormName(const std::string& fileName, const std::string& baseSha256);

// The release's list for serving it, with each file compressed where that
// is worth offering, at the file's path with ".zst" after it; the forms
// go into `forms`. A served release knows no earlier version, so it
// offers no patch. Throws std::runtime_error for a file that cannot be
// read, or that changes while it is read.
update_list::UpdateList ListWithServedForms(const Release& release, std::vector<ServedForm>& forms);

}  // namespace release_server
