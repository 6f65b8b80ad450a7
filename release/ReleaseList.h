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

#include "Crypto.h"
#include "ExpectedFile.h"
#include "FileDigest.h"
#include "ListBundles.h"
#include "UpdateListRules.h"
#include "framework.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most a read of one of the list's values gives the run: a URL or a
// version longer than this would be cut, and so not the list's.
constexpr size_t kLongestListValue = 259;

// A smaller form of an entry's file, which a client may fetch instead of
// the file and turn back into it (FileForms.h): the whole file compressed,
// or a patch against an earlier version of the file, its base, named by
// that file's SHA-256 (B below, 64 hex digits). The keys, each covered by
// the list's signature like every key:
//   z<i>=URL  zs<i>=SIZE  zh<i>=SHA-256           the file compressed
//   p<i>.B=URL  ps<i>.B=SIZE  ph<i>.B=SHA-256     a patch against the file B
// SIZE and SHA-256 are the form's own, written as s<i> and h<i> are; the
// entry's s<i> and h<i> stay those of the file the form turns into.
//
// The rule: a form is offered only when all three of its keys are there
// and well formed (the URL not empty and within the 259 bytes a read
// keeps, SIZE decimal digits only, SHA-256 64 lower-case hex digits) and
// its entry's f<i> is read; anything else offers no form, and the entry's
// plain file is used, whatever else the list says of it. The names read as
// every name of the list does, in any letter case, B's hex digits
// included, and "%d" writes i, so "z01" is no key of entry 1.
struct OfferedForm {
    std::string_view url;                      // "z<i>" or "p<i>.B", a view like the entry's
    FileDigest form;                           // "zs<i>" and "zh<i>", or "ps<i>.B" and "ph<i>.B"
    std::optional<crypto::Sha256Digest> base;  // B; nullopt for the file compressed
};

// An entry's values are views into the list's bytes, which the list keeps:
// a list of 100,000 files holds each value once, where it arrived.
struct ListEntry {
    int number;            // i of "f<i>"
    std::string_view url;  // "f<i>"
    EntryValues values;    // "s<i>" and "h<i>"
    // Its offered forms: ReleaseList::forms from firstForm on, the file
    // compressed first, then the patches by base. Held apart from the
    // entries, so that an entry without forms costs eight bytes more.
    uint32_t firstForm = 0;
    uint32_t formCount = 0;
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
    // "Rollout", as it reads (Rollout.h): the share of installs that may
    // take the release now; nullopt, for every install.
    std::optional<CString> rollout;
    // Every entry's offered forms, an entry's together (ListEntry).
    std::vector<OfferedForm> forms;
    // The bundles it offers (ListBundles.h), by number.
    std::vector<ListedBundle> bundles;

    // The entry's file compressed, when the list offers it; nullptr when not.
    const OfferedForm* CompressedForm(const ListEntry& entry) const;
    // The entry's patch against the file whose SHA-256 is `base`, when the
    // list offers one; nullptr when not.
    const OfferedForm* PatchFrom(const ListEntry& entry, const crypto::Sha256Digest& base) const;
    // Whether the list offers the entry's file as a patch against any base.
    bool OffersPatch(const ListEntry& entry) const;
};

// The form that these values name by the rule above (nullopt: none is
// offered): the values as reads give them to the run, nullopt for a
// missing key.
std::optional<OfferedForm> FormOf(std::optional<std::string_view> url, std::optional<std::string_view> size,
                                  std::optional<std::string_view> sha256,
                                  std::optional<crypto::Sha256Digest> base);

ReleaseList ReadReleaseList(std::string bytes);
