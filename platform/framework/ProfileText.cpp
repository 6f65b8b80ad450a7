#include "ProfileText.h"

#include "GbkBytes.h"

#include <algorithm>
#include <cstdint>

namespace {

const std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

unsigned char FoldAsciiCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The first ']' that is a character of its own, not the second byte of one.
size_t FindClosingBracket(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == ']')
            return i;
        if (IsGbkLeadByte(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return std::string_view::npos;
}

std::optional<std::string_view> SectionNameOf(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] != '[')
        return std::nullopt;
    const size_t close = FindClosingBracket(trimmed, 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

struct KeyLine {
    std::string_view name;
    std::string_view value;  // as stored, quotes and all
};

std::optional<KeyLine> KeyLineOf(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';')
        return std::nullopt;
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

std::string_view WithoutQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The length of the line ending at `at`: 2 for CR LF, 1 for LF or a CR
// alone, 0 for none.
size_t LineEndingAt(std::string_view bytes, size_t at)
{
    if (at >= bytes.size())
        return 0;
    if (bytes[at] == '\r')
        return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
    return bytes[at] == '\n' ? 1 : 0;
}

constexpr size_t kNoLine = ~size_t{0};

// Puts `line` in the first free slot from the place of its name's hash.
void PlaceLine(std::vector<size_t>& slots, size_t hash, size_t line)
{
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i] != kNoLine)
        i = (i + 1) & mask;
    slots[i] = line;
}

}  // namespace

// The second byte of a GBK character is never folded: "\x81A" and "\x81a"
// are two different characters.
bool ProfileText::SameName::operator()(std::string_view a, std::string_view b) const
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (FoldAsciiCase(ca) != FoldAsciiCase(cb))
            return false;
        if (IsGbkLeadByte(ca) && i + 1 < a.size()) {
            ++i;
            if (a[i] != b[i])
                return false;
        }
    }
    return true;
}

// FNV-1a over the bytes as SameName sees them, so that names that compare
// equal hash equal.
size_t ProfileText::NameHash::operator()(std::string_view name) const
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        hash = (hash ^ FoldAsciiCase(c)) * 1099511628211ull;
        if (IsGbkLeadByte(c) && i + 1 < name.size())
            hash = (hash ^ static_cast<unsigned char>(name[++i])) * 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

ProfileText::ProfileText(std::string bytes) : bytes_(std::move(bytes))
{
    size_t begin = bytes_.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    // One line per line break at most, and a last one without.
    lines_.reserve(static_cast<size_t>(std::count(bytes_.begin(), bytes_.end(), '\n')) + 1);
    Section* current = nullptr;
    while (begin < bytes_.size()) {
        const size_t textEnd = std::min(bytes_.find_first_of("\r\n", begin), bytes_.size());
        const size_t end = textEnd + LineEndingAt(bytes_, textEnd);
        const size_t index = lines_.size();
        lines_.push_back({begin, textEnd, end});
        begin = end;

        const std::string_view text = TextOf(index);
        if (const std::optional<std::string_view> name = SectionNameOf(text)) {
            // Only the first section of a name is ever looked at.
            const auto [entry, added] = sections_.emplace(*name, Section{index, index + 1, index, {}});
            current = added ? &entry->second : nullptr;
            continue;
        }
        if (!current)
            continue;
        // The section ends where the next one begins.
        current->end = index + 1;
        if (!Trim(text).empty())
            current->lastNonBlank = index;
        if (KeyLineOf(text))
            AddKeyLine(*current, index);
    }
}

std::string_view ProfileText::KeyNameOf(size_t line) const { return KeyLineOf(TextOf(line))->name; }

std::optional<size_t> ProfileText::FindKeyLine(const Section& section, std::string_view key) const
{
    const std::vector<size_t>& slots = section.keys.slots;
    if (slots.empty())
        return std::nullopt;
    const size_t mask = slots.size() - 1;
    for (size_t i = NameHash()(key) & mask; slots[i] != kNoLine; i = (i + 1) & mask)
        if (SameName()(KeyNameOf(slots[i]), key))
            return slots[i];
    return std::nullopt;
}

void ProfileText::AddKeyLine(Section& section, size_t line)
{
    KeyLines& keys = section.keys;
    const std::string_view name = KeyNameOf(line);
    if (FindKeyLine(section, name))
        return;
    // Never more than three quarters full, so that every probe ends soon.
    if ((keys.count + 1) * 4 > keys.slots.size() * 3) {
        const std::vector<size_t> old = std::move(keys.slots);
        keys.slots.assign(std::max<size_t>(old.size() * 2, 8), kNoLine);
        for (const size_t kept : old)
            if (kept != kNoLine)
                PlaceLine(keys.slots, NameHash()(KeyNameOf(kept)), kept);
    }
    PlaceLine(keys.slots, NameHash()(name), line);
    ++keys.count;
}

std::string_view ProfileText::TextOf(size_t line) const
{
    return std::string_view(bytes_).substr(lines_[line].begin, lines_[line].textEnd - lines_[line].begin);
}

const ProfileText::Section* ProfileText::FindSection(std::string_view section) const
{
    const auto entry = sections_.find(section);
    return entry == sections_.end() ? nullptr : &entry->second;
}

std::optional<size_t> ProfileText::FindKey(std::string_view section, std::string_view key) const
{
    const Section* found = FindSection(section);
    if (!found)
        return std::nullopt;
    return FindKeyLine(*found, key);
}

std::optional<std::string_view> ProfileText::Value(std::string_view section, std::string_view key) const
{
    const std::optional<size_t> line = FindKey(section, key);
    if (!line)
        return std::nullopt;
    return WithoutQuotes(KeyLineOf(TextOf(*line))->value);
}

std::vector<std::string_view> ProfileText::KeyNames(std::string_view section) const
{
    std::vector<std::string_view> names;
    if (const Section* found = FindSection(section)) {
        names.reserve(found->keys.count);
        for (const size_t line : found->keys.slots)
            if (line != kNoLine)
                names.push_back(KeyNameOf(line));
    }
    return names;
}

std::string ProfileText::NewLineEnding() const
{
    for (const Line& line : lines_)
        if (line.end > line.textEnd)
            return bytes_.substr(line.textEnd, line.end - line.textEnd);
    return "\r\n";
}

std::string ProfileText::Splice(size_t from, size_t to, std::string_view replacement) const
{
    std::string spliced;
    spliced.reserve(bytes_.size() - (to - from) + replacement.size());
    spliced.append(bytes_, 0, from).append(replacement).append(bytes_, to, std::string::npos);
    return spliced;
}

std::string ProfileText::WithValue(const std::string& section, const std::string& key,
                                   const std::string& value) const
{
    const std::string ending = NewLineEnding();
    const Section* found = FindSection(section);
    if (!found) {
        const bool unended = !lines_.empty() && lines_.back().end == lines_.back().textEnd;
        return Splice(bytes_.size(), bytes_.size(),
                      (unended ? ending : "") + "[" + section + "]" + ending + key + "=" + value + ending);
    }
    if (const std::optional<size_t> keyLine = FindKeyLine(*found, key)) {
        // The name keeps the spelling the file gave it.
        const Line& line = lines_[*keyLine];
        return Splice(line.begin, line.textEnd, std::string(KeyNameOf(*keyLine)) + "=" + value);
    }
    const Line& last = lines_[found->lastNonBlank];
    const bool unended = last.end == last.textEnd;
    return Splice(last.end, last.end, (unended ? ending : "") + key + "=" + value + ending);
}

std::optional<std::string> ProfileText::WithoutKey(std::string_view section, std::string_view key) const
{
    const std::optional<size_t> line = FindKey(section, key);
    if (!line)
        return std::nullopt;
    return Splice(lines_[*line].begin, lines_[*line].end, "");
}

std::optional<std::string> ProfileText::WithoutSection(std::string_view section) const
{
    const Section* found = FindSection(section);
    if (!found)
        return std::nullopt;
    return Splice(lines_[found->header].begin, lines_[found->end - 1].end, "");
}

bool ProfileText::CanStore(const std::string& section, const std::string& key, const std::string& value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    const std::string sectionLine = "[" + section + "]";
    const std::string keyLine = key + "=" + value;
    const std::optional<std::string_view> sectionRead = SectionNameOf(sectionLine);
    const std::optional<KeyLine> keyRead = KeyLineOf(keyLine);
    return sectionRead && *sectionRead == section && keyRead && keyRead->name == key &&
           WithoutQuotes(keyRead->value) == value && !SectionNameOf(keyLine);
}

namespace {

// Windows cuts trailing blanks off the default, as it does off stored values.
std::string DefaultText(const char* defaultText)
{
    std::string text = defaultText ? defaultText : "";
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    return text;
}

uint32_t ParseProfileInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

std::optional<std::string_view> ValueIn(const ProfileText* text, std::string_view section, std::string_view key)
{
    return text ? text->Value(section, key) : std::nullopt;
}

}  // namespace

std::string ReadProfileString(const ProfileText* text, std::string_view section, std::string_view key,
                              const char* defaultText, size_t size)
{
    const std::optional<std::string_view> value = ValueIn(text, section, key);
    const std::string read = value ? std::string(*value) : DefaultText(defaultText);
    return read.substr(0, size - 1);
}

uint32_t ReadProfileInt(const ProfileText* text, std::string_view section, std::string_view key, int defaultValue)
{
    const std::optional<std::string_view> value = ValueIn(text, section, key);
    if (!value || value->empty())
        return static_cast<uint32_t>(defaultValue);
    return ParseProfileInteger(*value);
}
