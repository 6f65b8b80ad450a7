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

// The number of an entry's key, "f" and a number as "%d" writes it, in
// 1 to `fileCount`; 0 for any other key.
int entryNumber(std::string_view key, int fileCount)
{
    if (key.size() < 2 || (key[0] != 'f' && key[0] != 'F') || key[1] == '0')
        return 0;
    const std::optional<uint64_t> number = ParseDecimal(key.substr(1));
    return number && *number <= static_cast<uint64_t>(std::max(fileCount, 0)) ? static_cast<int>(*number) : 0;
}

}  // namespace

namespace {

// The entries of the numbers 1 to `fileCount`, their views into `list`.
std::vector<ListEntry> entriesOf(const ProfileText& list, int fileCount)
{
    std::vector<ListEntry> entries;
    for (const std::string_view key : list.KeyNames(kSection)) {
        const int number = entryNumber(key, fileCount);
        if (number == 0)
            continue;
        const std::string digits = std::to_string(number);
        entries.push_back(
            {number, textOf(*list.Value(kSection, key)), {viewOf(list, "s" + digits), viewOf(list, "h" + digits)}});
    }
    std::sort(entries.begin(), entries.end(), [](const ListEntry& a, const ListEntry& b) { return a.number < b.number; });
    return entries;
}

}  // namespace

ReleaseList ReadReleaseList(std::string bytes)
{
    ReleaseList release;
    ProfileText list{std::move(bytes)};
    release.values = {valueOf(list, "Ver"), valueOf(list, "Expires")};
    release.complete = valueOf(list, "Complete") == std::optional<CString>(CString("1"));
    if (list.Value(kSection, "MaxF")) {
        release.fileCount = static_cast<int>(ReadProfileInt(&list, kSection, "MaxF", 0));
        release.entries = entriesOf(list, *release.fileCount);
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
    return release;
}
