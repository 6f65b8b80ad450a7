/*
 * Makes repeatable test files and compresses them with zstd, either whole or as a patch against a
 * base. Noise supplies the bytes, Edited derives a next version from a base, and Make turns a file
 * into one frame, which WithWindowDescriptor can then alter. The named files are built on first
 * use and afterwards shared by const reference, so a base that Make points to outlives the call.
 * Errors from zstd surface as std::runtime_error.
 */
#include "MadeForms.h"

#include "Crypto.h"

#include <zstd.h>

#include <algorithm>
#include <stdexcept>

namespace made_forms {

namespace {

void Check(size_t status)
{
    if (ZSTD_isError(status))
        throw std::runtime_error(ZSTD_getErrorName(status));
}

// The edits run in this order because each offset counts in the file as already changed: the erase
// at 800 KiB comes after 50 bytes were inserted before it. The result is 850 bytes longer (+50 -
// 200 + 1000), so 1048576 becomes 1049426. The input must reach beyond 800 KiB, or erase throws.
std::string Edited(std::string file)
{
    file.replace(100 * 1024, 100, Noise(100, 7));
    file.insert(500 * 1024, Noise(50, 8));
    file.erase(800 * 1024, 200);
    return file + Noise(1000, 9);
}

}  // namespace

std::string Noise(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    // The shifts below would keep a state of 0 at 0 forever and give only zero bytes; the + 1
    // keeps seed 0 away from that. The multiplication wraps at 32 bits by design and spreads
    // neighbouring seeds apart.
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

const std::string& OldFile()
{
    static const std::string file = Noise(1024 * 1024, 1);
    return file;
}

const std::string& NewFile()
{
    static const std::string file = Edited(OldFile());
    return file;
}

const std::string& StrangerFile()
{
    static const std::string file = Noise(OldFile().size(), 2);
    return file;
}

const std::string& LargeOldFile()
{
    static const std::string file = Noise(6 * 1024 * 1024, 3);
    return file;
}

const std::string& LargeNewFile()
{
    static const std::string file = Edited(LargeOldFile());
    return file;
}

std::string Make(const std::string& file, const Making& making)
{
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (cctx == nullptr)
        throw std::runtime_error("no compressor");
    // Room for the worst case, since noise hardly shrinks; the frame is cut to its real length at
    // the end.
    std::string frame(ZSTD_compressBound(file.size()), '\0');
    size_t made = 0;
    try {
        Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, making.level));
        Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, making.checksum ? 1 : 0));
        Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, making.declaresSize ? 1 : 0));
        if (making.base != nullptr) {
            // What `zstd --patch-from` sets: the window of the next power
            // of two above the larger of the two files, and long-distance
            // matching.
            const size_t larger = std::max(making.base->size(), file.size());
            // `<=` makes the window strictly larger than both files: for 1049426 bytes the loop
            // stops at 21, a window of 2 MiB.
            int windowLog = 10;
            while ((size_t{1} << windowLog) <= larger)
                ++windowLog;
            Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, windowLog));
            Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1));
            Check(ZSTD_CCtx_refPrefix(cctx, making.base->data(), making.base->size()));
        }
        made = ZSTD_compress2(cctx, frame.data(), frame.size(), file.data(), file.size());
        // Checked inside the try, so that a failed compression also frees the context, and before
        // `made` is used as a length.
        Check(made);
    } catch (...) {
        ZSTD_freeCCtx(cctx);
        throw;
    }
    ZSTD_freeCCtx(cctx);
    frame.resize(made);
    return frame;
}

FileDigest DigestOf(const std::string& bytes)
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return {bytes.size(), *hash.Finish()};
}

// The frame must come from a Making with declaresSize off. As an example, descriptor 0x58 has 11
// in its top five bits and 0 in the low three, a window of 2^21 bytes.
std::string WithWindowDescriptor(std::string frame, unsigned char descriptor)
{
    // Magic (4 bytes), frame header descriptor, then the window descriptor,
    // present whenever the frame is not one segment of a declared size.
    const unsigned char header = static_cast<unsigned char>(frame.at(4));
    if ((header & 0x20) != 0)
        throw std::logic_error("a single-segment frame has no window descriptor");
    frame.at(5) = static_cast<char>(descriptor);
    return frame;
}

}  // namespace made_forms
