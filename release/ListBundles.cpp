/*
 * Reads the bundles a list offers and later splits a bundle's arriving bytes back into its parts.
 * ReadBundles collects the numbers from the key names, and bundleOf builds each bundle, resolving
 * its parts through partOf against the entries and forms already read into the ReleaseList, so
 * those must be filled in first. BundleParts then walks the same parts in order, with one running
 * hash that is started afresh for each part. It relies on the offsets being contiguous and the
 * sizes adding up to the bundle's size, which bundleOf has made sure of.
 */
#include "ListBundles.h"

#include "Decimal.h"
#include "ReleaseList.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Cuts the value at its first zero byte; without one, find gives npos and the whole value stays.
std::string_view textOf(std::string_view value) { return value.substr(0, value.find('\0')); }

std::optional<std::string_view> valueOf(const ProfileText& list, std::string_view section, const std::string& key)
{
    const std::optional<std::string_view> value = list.Value(section, key);
    return value ? std::optional(textOf(*value)) : std::nullopt;
}

// k of a key "b<k>", as "%d" writes it; nullopt for any other key.
std::optional<int> bundleNumber(std::string_view key)
{
    if (key.size() < 2 || (key[0] != 'b' && key[0] != 'B'))
        return std::nullopt;
    const std::string_view digits = key.substr(1);
    // "b07" is refused because bundleOf builds its keys from the number: it would look up "b7",
    // another key.
    if (digits.size() > 1 && digits[0] == '0')
        return std::nullopt;
    const std::optional<uint64_t> number = ParseDecimal(digits);
    // The cap also keeps the cast to int below in range.
    if (!number || *number > 1000000)
        return std::nullopt;
    return static_cast<int>(*number);
}

// The index of the entry numbered `number` in the list's entries, which
// are in order of their numbers.
std::optional<size_t> entryIndex(const ReleaseList& release, uint64_t number)
{
    const auto at = std::lower_bound(release.entries.begin(), release.entries.end(), number,
                                     [](const ListEntry& entry, uint64_t n) { return static_cast<uint64_t>(entry.number) < n; });
    if (at == release.entries.end() || static_cast<uint64_t>(at->number) != number)
        return std::nullopt;
    return static_cast<size_t>(at - release.entries.begin());
}

// One part of "bp<k>", named as the header says; nullopt when it names no
// form the list offers.
std::optional<BundlePart> partOf(std::string_view text, const ReleaseList& release)
{
    // "12z" splits into the digits "12" and the form "z"; when the text is all digits, npos is
    // brought down to its size and the form is empty.
    const size_t digitsEnd = std::min(text.find_first_not_of("0123456789"), text.size());
    const std::string_view digits = text.substr(0, digitsEnd);
    if (digits.empty() || digits[0] == '0')
        return std::nullopt;
    const std::optional<uint64_t> number = ParseDecimal(digits);
    const std::optional<size_t> index = number ? entryIndex(release, *number) : std::nullopt;
    if (!index)
        return std::nullopt;
    const ListEntry& entry = release.entries[*index];
    const std::string_view form = text.substr(digitsEnd);
    BundlePart part{*index, PartForm::File, std::nullopt, 0, {}};
    if (form.empty()) {
        const std::optional<uint64_t> size = entry.values.size ? ParseDecimal(*entry.values.size) : std::nullopt;
        const std::optional<crypto::Sha256Digest> sha256 =
            entry.values.sha256 ? ParseSha256(*entry.values.sha256) : std::nullopt;
        if (!size || !sha256)
            return std::nullopt;
        part.digest = {*size, *sha256};
        return part;
    }
    // Stays null for an unknown suffix, such as "zz", as well as for a form the entry does not
    // offer; both refuse the part.
    const OfferedForm* offered = nullptr;
    if (form == "z") {
        part.form = PartForm::Compressed;
        offered = release.CompressedForm(entry);
    } else if (form[0] == 'p') {
        part.form = PartForm::Patch;
        part.base = ParseSha256(form.substr(1));
        offered = part.base ? release.PatchFrom(entry, *part.base) : nullptr;
    }
    if (offered == nullptr)
        return std::nullopt;
    part.digest = offered->form;
    return part;
}

// The bundle numbered `number` by the rule in the header; nullopt when
// the list offers none under it.
std::optional<ListedBundle> bundleOf(const ProfileText& list, std::string_view section, int number,
                                     const ReleaseList& release)
{
    const std::string k = std::to_string(number);
    const std::optional<std::string_view> url = valueOf(list, section, "b" + k);
    const std::optional<std::string_view> size = valueOf(list, section, "bs" + k);
    const std::optional<std::string_view> sha256 = valueOf(list, section, "bh" + k);
    const std::optional<std::string_view> parts = valueOf(list, section, "bp" + k);
    const std::optional<std::string_view> from = valueOf(list, section, "bv" + k);
    if (!url || url->empty() || url->size() > kLongestListValue || !size || !sha256 || !parts || parts->empty())
        return std::nullopt;
    const std::optional<uint64_t> bundleSize = ParseDecimal(*size);
    const std::optional<crypto::Sha256Digest> bundleHash = ParseSha256(*sha256);
    if (!bundleSize || !bundleHash)
        return std::nullopt;
    ListedBundle bundle{number, std::string(*url), {*bundleSize, *bundleHash},
                        from ? std::optional<std::string>(*from) : std::nullopt, {}};
    std::set<size_t> entries;
    uint64_t offset = 0;
    // The bound is <= so that a space at the end still yields one more, empty part, which partOf
    // refuses, as it does for two spaces in a row. For "1 2z" the parts are [0,1) and [2,4), then
    // start is 5 and the loop ends.
    for (size_t start = 0; start <= parts->size();) {
        const size_t end = std::min(parts->find(' ', start), parts->size());
        std::optional<BundlePart> part = partOf(parts->substr(start, end - start), release);
        // The size is compared with what is left of the bundle, not added to the offset first:
        // offset never passes bundleSize, so the subtraction cannot wrap, while a sum of huge
        // listed sizes could.
        if (!part || !entries.insert(part->entry).second || (part->form == PartForm::Patch && !from) ||
            part->digest.size > *bundleSize - offset)
            return std::nullopt;
        part->offset = offset;
        offset += part->digest.size;
        bundle.parts.push_back(*part);
        start = end + 1;
    }
    if (offset != *bundleSize)
        return std::nullopt;
    return bundle;
}

}  // namespace

std::vector<ListedBundle> ReadBundles(const ProfileText& list, std::string_view section, const ReleaseList& release)
{
    // A set gives the bundles in order of number, and takes "b3" and "B3" as one bundle.
    std::set<int> numbers;
    for (const std::string_view key : list.KeyNames(section))
        if (const std::optional<int> number = bundleNumber(key))
            numbers.insert(*number);
    std::vector<ListedBundle> bundles;
    // A malformed bundle is left out alone; the others are still offered.
    for (const int number : numbers)
        if (std::optional<ListedBundle> bundle = bundleOf(list, section, number, release))
            bundles.push_back(std::move(*bundle));
    return bundles;
}

// Keeps a reference to the bundle, not a copy, so the bundle must outlive this object and stay
// unchanged.
BundleParts::BundleParts(const ListedBundle& bundle) : bundle_(bundle), matched_(bundle.parts.size(), false)
{
    if (!bundle_.parts.empty())
        hash_.emplace();
}

bool BundleParts::Take(const char* bytes, size_t count, std::vector<Piece>& pieces)
{
    pieces.clear();
    // Tested before anything is hashed, so a refused call leaves the progress as it was. taken_
    // never passes the bundle's size, so the subtraction cannot wrap.
    if (count > bundle_.digest.size - taken_)
        return false;
    // The second condition lets an empty part be judged though no bytes are left for it. With
    // parts of 5 and 0 bytes, a call with 5 bytes completes the first, then goes round once more
    // for a piece of count 0 that is the second's last. While count is above 0, current_ is a
    // valid index because the sizes add up to the bundle's.
    while (count > 0 || (current_ < bundle_.parts.size() && bundle_.parts[current_].digest.size == 0 &&
                         taken_ == bundle_.parts[current_].offset)) {
        const BundlePart& part = bundle_.parts[current_];
        // With parts of 10 and 20 bytes and a first call of 15, left is 10 and the first part
        // ends; then left is 20, here is 5, and the second stays open for the next call.
        const uint64_t left = part.offset + part.digest.size - taken_;
        const size_t here = static_cast<size_t>(std::min<uint64_t>(left, count));
        hash_->Update(bytes, here);
        const bool last = here == left;
        // The piece points into the caller's buffer and is good only as long as that is.
        pieces.push_back({current_, bytes, here, last});
        bytes += here;
        count -= here;
        taken_ += here;
        if (last) {
            // Finish gives an optional: a hash that could not be computed equals no digest, and
            // the part counts as not matched.
            matched_[current_] = hash_->Finish() == part.digest.sha256;
            if (++current_ < bundle_.parts.size())
                hash_.emplace();
        }
    }
    return true;
}

bool BundleParts::Matched(size_t part) const { return part < matched_.size() && matched_[part]; }

// Says only that the parts were all taken; whether each is right is for Matched to tell.
bool BundleParts::Whole() const { return current_ == bundle_.parts.size(); }
