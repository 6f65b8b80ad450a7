// A listed file's smaller forms, turned back into the file: the whole file
// compressed, or a patch against an earlier version of it (the base). Each
// form is one zstd frame, as `zstd -19 FILE` and
// `zstd -19 --patch-from=BASE FILE` write it: a patch is a frame whose
// matches reach into the base's bytes, which the decoder takes as a
// prefix of the output (zstd's "reference prefix"), with long-distance
// matching so that they reach across the whole file. Real libzstd does
// the decoding; this only bounds it.
//
// The bounds, which hold whatever the form's bytes are:
// - Output: never more than the entry's size. The decoder is asked for at
//   most one byte past it and stops there (TooLong); a frame that declares
//   another size is refused before anything is decoded.
// - Memory: a frame whose window is larger than 2^windowLogMax bytes is
//   refused (WindowTooLarge) before anything is allocated for it. The
//   decoder keeps the output's last window in memory, no more than the
//   frame's declared size: about min(window, entry's size) + 0.4 MiB of
//   heap (two 128 KiB blocks, the decoder's tables, our buffers). For a
//   256 MiB file that is 256.4 MiB (a patch made by `--patch-from` for a
//   small change peaks at 519 MiB resident, the base's 256 MiB included),
//   at most 512.4 MiB for a frame that declares no size. The base is held
//   whole, as one view of it (FileView: on Windows mapped, on Linux read
//   into memory), and the form is read a mebibyte at a time.
// - Exactly one frame, with nothing after it; its checksum, when it has
//   one, must match.
#pragma once

#include "CString.h"
#include "FileDigest.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum class FormResult {
    Ok,              // the output has the entry's size and SHA-256
    FormUnreadable,  // the form's file cannot be opened or read
    BaseUnreadable,  // the base cannot be opened or read whole
    Corrupt,         // not one whole zstd frame: another format, a decoder error,
                     // a frame cut short or followed by more bytes, a wrong checksum
    WindowTooLarge,  // the frame's window is larger than the limit
    TooLong,         // the output would pass the entry's size
    TooShort,        // the frame ends before the entry's size
    HashMismatch,    // the output's SHA-256 is not the entry's (a patch applied to
                     // another base without a checksum ends here), or cannot be computed
    OutOfMemory,     // the decoder could not get the memory the bounds allow
    CannotWrite,     // the output cannot be created or written
};

// The result as one word, e.g. "WindowTooLarge", for a log line.
const char* FormResultName(FormResult result);

// The largest window a form may ask for: 2^29 bytes, 512 MiB, what
// `zstd --patch-from` asks for when the larger of base and file is
// 256 MiB up to 512 MiB.
constexpr unsigned kFormWindowLogMax = 29;

// Where the decoded bytes go, in order.
class FormOutput {
public:
    virtual ~FormOutput() = default;
    // False when they cannot be taken: decoding stops with CannotWrite.
    virtual bool Write(const char* bytes, size_t count) = 0;
};

// One frame decoded from its bytes fed in pieces of any size. Nothing is
// written past `size` bytes; a piece that fails stops the decoder for good.
class FormDecoder {
public:
    // `base`: the base's `baseLength` bytes for a patch, which must stay
    // unchanged and readable until Finish; nullptr and 0 for a compressed
    // file. `windowLogMax` between 10 and 30.
    FormDecoder(uint64_t size, const char* base, size_t baseLength, FormOutput& output,
                unsigned windowLogMax = kFormWindowLogMax);
    ~FormDecoder();
    FormDecoder(const FormDecoder&) = delete;
    FormDecoder& operator=(const FormDecoder&) = delete;

    // The form's next `count` bytes. False once decoding has failed.
    bool Take(const char* bytes, size_t count);
    // After the form's last byte: Ok when the frame ended there with exactly
    // `size` bytes written (not their hash: the caller knows where they
    // went), else why not. The same answer when asked again.
    FormResult Finish();
    // The bytes written so far, never more than `size`.
    uint64_t Written() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The files behind a form: the form at `formPath` (one of this run's own
// downloads), decoded into a file created at `outputPath` exclusively,
// never through a link (CFile's modeCreate), which must end up with
// `expected`'s size and SHA-256, hashed as it is written (a file of
// FileCheck::kHashBehindBytes or more from where it is stored, on a thread
// of its own, as a download is), never opened again to be judged. On any
// result but Ok the output is removed, whatever part of it had been
// written.
FormResult DecompressFile(const CString& formPath, const FileDigest& expected, const CString& outputPath);
// The same for a patch against the file at `basePath`: the installed file,
// or a copy of the run's own, whose hash the caller has checked. The base
// is read once, whole, before the patch is applied; one cut before that is
// BaseUnreadable, and one changed after the caller's check makes an output
// that fails its hash. A patch for another base fails as Corrupt (its
// checksum) or HashMismatch.
FormResult ApplyPatch(const CString& formPath, const CString& basePath, const FileDigest& expected,
                      const CString& outputPath);
