// Bundles: one file that holds, one after another, the forms of many of a
// release's files, so that a client fetches them in one transfer. A bundle
// has no framing of its own: it is its parts' bytes end to end, in the
// order the list names them, and the list gives each part's size and
// SHA-256, so each part's place follows from the sizes before it. Any
// static host serves it as it serves a file, and a cut transfer goes on
// with one Range like any file.
//
// The keys, k written with "%d" (0, 1, 2, ...), each covered by the list's
// signature like every key:
//   b<k>=URL  bs<k>=SIZE  bh<k>=SHA-256   the bundle, as f<i>, s<i>, h<i>
//   bv<k>=VERSION                         the version whose files the
//                                         bundle starts from; without it,
//                                         the bundle is for a client that
//                                         has none of the files
//   bp<k>=PART PART ...                   its parts in order, separated by
//                                         one space, each naming an entry
//                                         i and one of its forms:
//       <i>      the file itself, whose size and hash are s<i> and h<i>
//       <i>z     the file compressed, z<i> (zs<i>, zh<i>)
//       <i>p<B>  the patch against the file B, p<i>.B (ps<i>.B, ph<i>.B),
//                B its 64 lower-case hex digits
//
// The rule: a bundle is offered only when all of b<k>, bs<k>, bh<k> and
// bp<k> are there and well formed (the URL as a form's: not empty and
// within the 259 bytes a read keeps), every part names an entry the list
// holds, once, with that form offered and well formed (for the file
// itself: s<i> and h<i> both), a bundle without bv<k> holds no patch, and
// the parts' sizes add up to bs<k> exactly. Anything else offers no
// bundle, and its entries are fetched one by one as lists without bundles
// have them. A part's size and hash are those its entry's form names, so
// a part is checked exactly as that form fetched alone would be.
#pragma once

#include "Crypto.h"
#include "FileDigest.h"
#include "ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReleaseList;

enum class PartForm {
    File,        // the entry's file itself
    Compressed,  // its file compressed
    Patch,       // a patch against an earlier version of its file
};

struct BundlePart {
    size_t entry;     // index into ReleaseList::entries
    PartForm form;
    std::optional<crypto::Sha256Digest> base;  // for a patch
    uint64_t offset;  // where the part begins in the bundle
    FileDigest digest;  // the part's own size and SHA-256, as the list names them
};

struct ListedBundle {
    int number;                              // k of "b<k>"
    std::string url;                         // "b<k>"
    FileDigest digest;                       // "bs<k>" and "bh<k>"
    std::optional<std::string> fromVersion;  // "bv<k>"; nullopt: for a client with none of the files
    std::vector<BundlePart> parts;           // "bp<k>", in the bundle's order
};

// The bundles `list` offers by the rule above, by number; `release` is
// what was read of the same list's entries and forms.
std::vector<ListedBundle> ReadBundles(const ProfileText& list, std::string_view section, const ReleaseList& release);

// A bundle's bytes as they arrive, in pieces of any size, told apart into
// its parts, each part checked against its size and hash. A part is judged
// once its last byte is in; bytes past the bundle's size are refused.
class BundleParts {
public:
    explicit BundleParts(const ListedBundle& bundle);

    // What one piece of the bundle holds of one part.
    struct Piece {
        size_t part;  // index into the bundle's parts
        const char* bytes;
        size_t count;
        bool last;    // the part's last byte is in this piece
    };
    // The next `count` bytes of the bundle, as pieces of the parts they
    // belong to, in order, into `pieces` (cleared first). False when they
    // run past the bundle's end: the bundle is not the list's.
    bool Take(const char* bytes, size_t count, std::vector<Piece>& pieces);
    // Whether part `part`, all of whose bytes were taken, has the size and
    // hash the list names. False for a part not yet whole.
    bool Matched(size_t part) const;
    // All parts are whole: the bundle's last byte was taken.
    bool Whole() const;

private:
    const ListedBundle& bundle_;
    uint64_t taken_ = 0;
    size_t current_ = 0;
    std::optional<crypto::Sha256> hash_;  // of the current part
    std::vector<bool> matched_;
};
