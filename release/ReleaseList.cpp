#include "ReleaseList.h"

#include "Decimal.h"
#include "ProfileText.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view kSection = "Version";

CString textOf(std::string_view value)
{
    const std::string_view text = value.substr(0, value.find('\0'));
    return CString(text.data(), static_cast<int>(text.size()));
}

std::optional<CString> valueOf(const ProfileText& list, const std::string& key)
{
    const std::optional<std::string_view> value = list.Value(kSection, key);
    return value ? std::optional<CString>(textOf(*value)) : std::nullopt;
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

ReleaseList ReadReleaseList(std::string_view bytes)
{
    const ProfileText list{std::string(bytes)};
    ReleaseList release;
    release.values = {valueOf(list, "Ver"), valueOf(list, "Expires")};
    release.complete = valueOf(list, "Complete") == std::optional<CString>(CString("1"));
    if (!list.Value(kSection, "MaxF"))
        return release;
    const int fileCount = static_cast<int>(ReadProfileInt(&list, kSection, "MaxF", 0));
    release.fileCount = fileCount;
    for (const std::string_view key : list.KeyNames(kSection)) {
        const int number = entryNumber(key, fileCount);
        if (number == 0)
            continue;
        const std::string digits = std::to_string(number);
        release.entries.push_back(
            {number, textOf(*list.Value(kSection, key)), {valueOf(list, "s" + digits), valueOf(list, "h" + digits)}});
    }
    std::sort(release.entries.begin(), release.entries.end(),
              [](const ListEntry& a, const ListEntry& b) { return a.number < b.number; });
    return release;
}
