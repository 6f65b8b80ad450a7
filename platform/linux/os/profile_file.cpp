/*
 * Parses INI text in two ways that share the same line helpers. The constructor splits the bytes
 * into lines with their endings, the edits find a section and then a key by index and change those
 * lines, and Bytes joins everything again. Lookup walks the raw bytes instead and stops at the
 * first answer. The helpers return views into the text they are given, so that text must outlive
 * them. A change to the line rules in one path must hold in the other, or reads and edits would
 * disagree.
 */
#include "profile_file.h"

#include "gbk.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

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

// The second byte of a GBK character is never folded: "\x81A" and "\x81a"
// are two different characters.
bool SameName(std::string_view a, std::string_view b)
{
    // Folding never changes a length, so names of different sizes cannot match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (FoldAsciiCase(ca) != FoldAsciiCase(cb))
            return false;
        // Checking one side is enough: folding leaves lead bytes alone, so both names have the
        // same one here. A lead byte at the very end has no second byte to compare.
        if (IsGbkLeadByte(ca) && i + 1 < a.size()) {
            ++i;
            if (a[i] != b[i])
                return false;
        }
    }
    return true;
}

// The first ']' that is a character of its own, not the second byte of one.
size_t FindClosingBracket(std::string_view text, size_t from)
{
    // In "[\x81]]" the scan from 1 skips the ']' at 2 as a second byte and returns 3.
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == ']')
            return i;
        if (IsGbkLeadByte(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return std::string_view::npos;
}

// Nullopt means the line is no header, while "[]" is a header with an empty name. A '[' without a
// closing bracket is not a header either.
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

// Both views point into the line that was parsed and go stale once its text changes.
struct KeyLine {
    std::string_view name;
    std::string_view value;
};

std::optional<KeyLine> KeyLineOf(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';')
        return std::nullopt;
    // The first '=' splits the line, so "a=b=c" has the name "a" and the value "b=c".
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// Takes off one pair at most, and a lone quote stays because it cannot be both ends. Only Lookup
// does this; the edits leave stored quotes alone.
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

}  // namespace

// Text and ending together hold every byte after the mark, so Bytes gives an unedited file back
// exactly. "a\r\nb" becomes {"a", "\r\n"} and {"b", ""}; a final newline adds no empty line.
ProfileText::ProfileText(const std::string& bytes)
{
    size_t start = 0;
    if (bytes.compare(0, 3, kByteOrderMark) == 0) {
        byteOrderMark_ = kByteOrderMark;
        start = 3;
    }
    while (start < bytes.size()) {
        const size_t newline = bytes.find('\n', start);
        if (newline == std::string::npos) {
            lines_.push_back({bytes.substr(start), ""});
            break;
        }
        // The first test keeps the index from going below the line's start when the line is empty.
        const bool crlf = newline > start && bytes[newline - 1] == '\r';
        const size_t textEnd = crlf ? newline - 1 : newline;
        lines_.push_back({bytes.substr(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
}

std::optional<ProfileText::Range> ProfileText::FindSection(const std::string& section) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::optional<std::string_view> name = SectionNameOf(lines_[i].text);
        if (!name || !SameName(*name, section))
            continue;
        // The section runs up to the next header of whatever name, or to the end of the file, so
        // blank lines and comments before that header belong to it.
        size_t end = i + 1;
        while (end < lines_.size() && !SectionNameOf(lines_[end].text))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileText::FindKey(const Range& range, const std::string& key) const
{
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const std::optional<KeyLine> line = KeyLineOf(lines_[i].text);
        if (line && SameName(line->name, key))
            return i;
    }
    return std::nullopt;
}

// Follows the same first-match rules as FindSection and FindKey, but copies nothing except the
// value found.
std::optional<std::string> ProfileText::Lookup(std::string_view bytes, const std::string& section,
                                               const std::string& key)
{
    if (bytes.substr(0, 3) == kByteOrderMark)
        bytes.remove_prefix(3);
    bool inSection = false;
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        std::string_view line = bytes.substr(0, newline);
        bytes = newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
        // As in the constructor, a '\r' belongs to the ending only when a '\n' follows; on an
        // unfinished last line it stays in the text.
        if (newline != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const std::optional<std::string_view> name = SectionNameOf(line)) {
            // Only the first section of the name counts.
            if (inSection)
                return std::nullopt;
            inSection = SameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        const std::optional<KeyLine> keyLine = KeyLineOf(line);
        if (keyLine && SameName(keyLine->name, key))
            return std::string(WithoutQuotes(keyLine->value));
    }
    return std::nullopt;
}

// In a file with mixed endings, the first one found decides.
std::string ProfileText::NewLineEnding() const
{
    for (const Line& line : lines_)
        if (!line.ending.empty())
            return line.ending;
    return "\r\n";
}

void ProfileText::Set(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string ending = NewLineEnding();
    const std::optional<Range> range = FindSection(section);
    if (!range) {
        // Without this, a last line "k=1" and the new header would run together as "k=1[s]".
        if (!lines_.empty() && lines_.back().ending.empty())
            lines_.back().ending = ending;
        lines_.push_back({"[" + section + "]", ending});
        lines_.push_back({key + "=" + value, ending});
        return;
    }
    if (const std::optional<size_t> index = FindKey(*range, key)) {
        // The name keeps the spelling the file gave it.
        lines_[*index].text = std::string(KeyLineOf(lines_[*index].text)->name) + "=" + value;
        return;
    }
    // Starting at the header puts the key right below it when the section is empty. With the
    // header at 0, "a=1" at 1, a blank line at 2 and the next header at 3, last becomes 1 and the
    // key goes in at 2, so the blank line still parts the sections.
    size_t last = range->header;
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (!Trim(lines_[i].text).empty())
            last = i;
    if (lines_[last].ending.empty())
        lines_[last].ending = ending;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last) + 1, {key + "=" + value, ending});
}

// Removes only the first match; a later line with the same key is then the one that is found.
bool ProfileText::RemoveKey(const std::string& section, const std::string& key)
{
    const std::optional<Range> range = FindSection(section);
    if (!range)
        return false;
    const std::optional<size_t> index = FindKey(*range, key);
    if (!index)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

bool ProfileText::RemoveSection(const std::string& section)
{
    const std::optional<Range> range = FindSection(section);
    if (!range)
        return false;
    // The range includes the header, and end is exclusive, so the next section's header stays.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    return true;
}

// Builds the lines Set would write and parses them back; names must return byte for byte, so
// blanks around them or a key starting with ';' are refused.
bool ProfileText::CanStore(const std::string& section, const std::string& key, const std::string& value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    // Both lines need named strings because the parsed views point into them.
    const std::string sectionLine = "[" + section + "]";
    const std::string keyLine = key + "=" + value;
    const std::optional<std::string_view> sectionRead = SectionNameOf(sectionLine);
    const std::optional<KeyLine> keyRead = KeyLineOf(keyLine);
    // The last test catches a key line that reads as a header: key "[a" with value "b]" gives
    // "[a=b]".
    return sectionRead && *sectionRead == section && keyRead && keyRead->name == key &&
           !SectionNameOf(keyLine);
}

std::string ProfileText::Bytes() const
{
    std::string bytes = byteOrderMark_;
    for (const Line& line : lines_)
        bytes += line.text + line.ending;
    return bytes;
}
