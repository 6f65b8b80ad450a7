// Files and their smaller forms for the tests, made at test time with
// zstd's own compressor as the publisher makes them: the whole file
// compressed, and patches against an earlier version (the base as the
// compressor's prefix, with long-distance matching), as `zstd -19` and
// `zstd -19 --patch-from=BASE` write them.
#pragma once

#include "FileDigest.h"

#include <cstdint>
#include <string>

namespace made_forms {

// `size` bytes that do not compress, from `seed`: a form smaller than the
// file is a patch that used its base.
std::string Noise(size_t size, uint32_t seed);
// The base, 1 MiB, and the next version of it: a few bytes replaced, some
// inserted, some removed and some appended, far apart.
const std::string& OldFile();
const std::string& NewFile();
// Another file of the base's size, which no patch was made against.
const std::string& StrangerFile();
// The same pair at 6 MiB: an output this large is hashed behind its
// writing, on a thread of its own.
const std::string& LargeOldFile();
const std::string& LargeNewFile();

struct Making {
    const std::string* base = nullptr;  // a patch against it; nullptr: the file compressed
    bool checksum = true;               // the frame's checksum of its content
    bool declaresSize = true;           // the frame's content size
    int level = 19;
};
// The one zstd frame of `file` made so.
std::string Make(const std::string& file, const Making& making);

FileDigest DigestOf(const std::string& bytes);

// The frame with its window descriptor (a frame that declares no size)
// set to `descriptor`: exponent in the top five bits (window 2^(10 + it)),
// eighths of that added in the low three.
std::string WithWindowDescriptor(std::string frame, unsigned char descriptor);

}  // namespace made_forms
