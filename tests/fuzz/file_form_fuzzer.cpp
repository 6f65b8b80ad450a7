// Any bytes as a file's smaller form, compressed or a patch against a
// fixed base, decoded in pieces within its bounds: never a byte past the
// entry's size, a window within the limit, the same result however the
// form was cut into pieces, and when the decoder says Ok, exactly the
// entry's size of what zstd's own one-shot decoder makes of the frame.
//
// The input: one byte of choices (bit 0: a patch; bits 1-7: the piece
// size), the entry's size in three bytes (little-endian), then the form.
#include "FileForms.h"

#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The base of every patch: numbered lines, which file_form_corpus.py
// makes the same way for the corpus's patches.
const std::string& Base()
{
    static const std::string base = [] {
        std::string text;
        char line[64];
        for (int i = 0; i < 2000; ++i) {
            std::snprintf(line, sizeof line, "%05d the base of the fuzzed patches\n", i);
            text += line;
        }
        return text;
    }();
    return base;
}

// Smaller than the product's, so that each input costs little: the bound
// is the same code whatever its value.
constexpr unsigned kWindowLogMax = 24;

class Collected : public FormOutput {
public:
    bool Write(const char* bytes, size_t count) override
    {
        bytes_.append(bytes, count);
        return true;
    }
    std::string bytes_;
};

struct Run {
    FormResult result;
    std::string output;
};

Run Decode(const std::string& form, uint64_t size, bool patch, size_t piece)
{
    Collected output;
    FormDecoder decoder(size, patch ? Base().data() : nullptr, patch ? Base().size() : 0, output, kWindowLogMax);
    for (size_t at = 0; at < form.size(); at += piece)
        if (!decoder.Take(form.data() + at, std::min(piece, form.size() - at)))
            break;
    const FormResult result = decoder.Finish();
    if (decoder.Written() != output.bytes_.size() || output.bytes_.size() > size)
        std::abort();
    if (decoder.Finish() != result)
        std::abort();
    return {result, output.bytes_};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool patch = (data[0] & 1) != 0;
    const size_t piece = (data[0] >> 1) * 97 + 1;
    const uint64_t entry = data[1] | data[2] << 8 | data[3] << 16;
    const std::string form(reinterpret_cast<const char*>(data) + 4, size - 4);

    const Run pieces = Decode(form, entry, patch, piece);
    const Run whole = Decode(form, entry, patch, form.size() + 1);
    // Before a failure, how much comes out depends on the pieces; what
    // does is the same.
    const bool piecesShorter = pieces.output.size() < whole.output.size();
    const std::string& shorter = piecesShorter ? pieces.output : whole.output;
    const std::string& longer = piecesShorter ? whole.output : pieces.output;
    if (pieces.result != whole.result || longer.compare(0, shorter.size(), shorter) != 0)
        std::abort();
    if (pieces.result != FormResult::Ok)
        return 0;
    if (pieces.output.size() != entry || pieces.output != whole.output)
        std::abort();

    ZSTD_DCtx* reference = ZSTD_createDCtx();
    if (patch)
        ZSTD_DCtx_refPrefix(reference, Base().data(), Base().size());
    std::string expected(entry + 1, '\0');
    const size_t made = ZSTD_decompressDCtx(reference, expected.data(), expected.size(), form.data(), form.size());
    ZSTD_freeDCtx(reference);
    if (ZSTD_isError(made) || made != entry || expected.compare(0, made, pieces.output) != 0)
        std::abort();
    return 0;
}
