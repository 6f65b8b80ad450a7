#include "ReleaseList.h"

#include "Decimal.h"
#include "ProfileText.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kSection = "Version";

// A value as a read gives it to the run: up to its first zero byte.
std::string_view textOf(std::string_view value) { return value.substr(0, value.find('\0')); }

std::optional<CString> valueOf(const ProfileText& list, const std::string& key)
{
    const std::optional<std::string_view> value = list.Value(kSection, key);
    if (!value)
        return std::nullopt;
    const std::string_view text = textOf(*value);
    return CString(text.data(), static_cast<int>(text.size()));
}

std::optional<std::string_view> viewOf(const ProfileText& list, const std::string& key)
{
    const std::optional<std::string_view> value = list.Value(kSection, key);
    return value ? std::optional(textOf(*value)) : std::nullopt;
}

// `view`, of the text at `from`, as the same bytes of the text at `to`.
std::string_view moved(std::string_view view, const char* from, const std::string& to)
{
    return std::string_view(to.data() + (view.data() - from), view.size());
}

std::optional<std::string_view> moved(std::optional<std::string_view> view, const char* from, const std::string& to)
{
    return view ? std::optional(moved(*view, from, to)) : std::nullopt;
}

// The number "%d" writes as `digits`, when it is one of 1 to `fileCount`;
// 0 otherwise.
int numberOf(std::string_view digits, int fileCount)
{
    if (digits.empty() || digits[0] == '0')
        return 0;
    const std::optional<uint64_t> number = ParseDecimal(digits);
    return number && *number <= static_cast<uint64_t>(std::max(fileCount, 0)) ? static_cast<int>(*number) : 0;
}

// The number of an entry's key, "f" and a number as "%d" writes it, in
// 1 to `fileCount`; 0 for any other key.
int entryNumber(std::string_view key, int fileCount)
{
    if (key.size() < 2 || (key[0] != 'f' && key[0] != 'F'))
        return 0;
    return numberOf(key.substr(1), fileCount);
}

// A key that names a form's URL: "z<i>", or "p<i>.B" with B 64 hex digits
// in any letter case, as names compare.
struct FormKey {
    int number = 0;  // 0: no such key
    std::optional<crypto::Sha256Digest> base;
    std::string_view name;
};

FormKey formKeyOf(std::string_view key, int fileCount)
{
    FormKey form;
    if (key.empty())
        return form;
    if (key[0] == 'z' || key[0] == 'Z') {
        form.number = numberOf(key.substr(1), fileCount);
    } else if (key[0] == 'p' || key[0] == 'P') {
        const size_t dot = key.find('.');
        if (dot == std::string_view::npos)
            return form;
        std::string hex(key.substr(dot + 1));
        std::transform(hex.begin(), hex.end(), hex.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        form.base = ParseSha256(hex);
        if (form.base)
            form.number = numberOf(key.substr(1, dot - 1), fileCount);
    }
    form.name = key;
    return form;
}

// The keys of a form's size and hash: "zs<i>" and "zh<i>" for "z<i>",
// "ps<i>.B" and "ph<i>.B" for "p<i>.B".
std::string formValueKey(std::string_view name, char which)
{
    std::string key(name.substr(0, 1));
    key += which;
    key += name.substr(1);
    return key;
}

bool formsInOrder(const FormKey& a, const FormKey& b)
{
    if (a.number != b.number)
        return a.number < b.number;
    if (a.base.has_value() != b.base.has_value())
        return !a.base;
    return a.base && *a.base < *b.base;
}

}  // namespace

std::optional<OfferedForm> FormOf(std::optional<std::string_view> url, std::optional<std::string_view> size,
                                  std::optional<std::string_view> sha256, std::optional<crypto::Sha256Digest> base)
{
    if (!url || url->empty() || url->size() > kLongestListValue || !size || !sha256)
        return std::nullopt;
    const std::optional<uint64_t> formSize = ParseDecimal(*size);
    const std::optional<crypto::Sha256Digest> formHash = ParseSha256(*sha256);
    if (!formSize || !formHash)
        return std::nullopt;
    return OfferedForm{*url, {*formSize, *formHash}, base};
}

const OfferedForm* ReleaseList::CompressedForm(const ListEntry& entry) const
{
    for (uint32_t i = entry.firstForm; i < entry.firstForm + entry.formCount; ++i)
        if (!forms[i].base)
            return &forms[i];
    return nullptr;
}

const OfferedForm* ReleaseList::PatchFrom(const ListEntry& entry, const crypto::Sha256Digest& base) const
{
    for (uint32_t i = entry.firstForm; i < entry.firstForm + entry.formCount; ++i)
        if (forms[i].base == base)
            return &forms[i];
    return nullptr;
}

bool ReleaseList::OffersPatch(const ListEntry& entry) const
{
    for (uint32_t i = entry.firstForm; i < entry.firstForm + entry.formCount; ++i)
        if (forms[i].base)
            return true;
    return false;
}

namespace {

// The entries of the numbers 1 to `fileCount`, their views into `list`,
// and their forms, found in the same one pass over the key names: a form's
// other keys are looked up by name, never searched for.
void readEntries(const ProfileText& list, int fileCount, ReleaseList& release)
{
    std::vector<ListEntry>& entries = release.entries;
    std::vector<FormKey> formKeys;
    for (const std::string_view key : list.KeyNames(kSection)) {
        if (const int number = entryNumber(key, fileCount); number != 0) {
            const std::string digits = std::to_string(number);
            entries.push_back({number,
                               textOf(*list.Value(kSection, key)),
                               {viewOf(list, "s" + digits), viewOf(list, "h" + digits)}});
        } else if (FormKey form = formKeyOf(key, fileCount); form.number != 0) {
            formKeys.push_back(form);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const ListEntry& a, const ListEntry& b) { return a.number < b.number; });
    std::sort(formKeys.begin(), formKeys.end(), formsInOrder);
    auto entry = entries.begin();
    for (const FormKey& key : formKeys) {
        while (entry != entries.end() && entry->number < key.number)
            ++entry;
        if (entry == entries.end())
            break;
        if (entry->number != key.number)
            continue;
        const std::optional<OfferedForm> form =
            FormOf(viewOf(list, std::string(key.name)), viewOf(list, formValueKey(key.name, 's')),
                   viewOf(list, formValueKey(key.name, 'h')), key.base);
        if (!form)
            continue;
        if (entry->formCount == 0)
            entry->firstForm = static_cast<uint32_t>(release.forms.size());
        ++entry->formCount;
        release.forms.push_back(*form);
    }
}

}  // namespace

ReleaseList ReadReleaseList(std::string bytes)
{
    ReleaseList release;
    ProfileText list{std::move(bytes)};
    release.values = {valueOf(list, "Ver"), valueOf(list, "Expires")};
    release.complete = valueOf(list, "Complete") == std::optional<CString>(CString("1"));
    release.rollout = valueOf(list, "Rollout");
    if (list.Value(kSection, "MaxF")) {
        release.fileCount = static_cast<int>(ReadProfileInt(&list, kSection, "MaxF", 0));
        readEntries(list, *release.fileCount, release);
        release.bundles = ReadBundles(list, kSection, release);
    }
    // The entries' views move with the bytes, which the list keeps, while
    // the index goes: the list is held once, where it arrived.
    const char* const parsed = list.Bytes().data();
    release.bytes = std::make_shared<const std::string>(std::move(list).TakeBytes());
    for (ListEntry& entry : release.entries) {
        entry.url = moved(entry.url, parsed, *release.bytes);
        entry.values = {moved(entry.values.size, parsed, *release.bytes),
                        moved(entry.values.sha256, parsed, *release.bytes)};
    }
    for (OfferedForm& form : release.forms)
        form.url = moved(form.url, parsed, *release.bytes);
    return release;
}
