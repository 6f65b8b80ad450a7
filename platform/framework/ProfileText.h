// The text of a profile (INI) file, read the way the Windows profile
// functions read it, and edited so that every line an edit does not touch
// keeps its bytes, its line ending included. The one definition of those
// rules: the Linux profile functions stand on it, and so does the run's
// reading of an update list from the bytes that arrived, so that both read
// any text alike.
//
// The rules:
// - A line ends at LF, at CR LF, or at a CR alone, as Windows reads it; a
//   last line may have no ending. Reading and editing split lines alike, so
//   that an edit never changes how another line reads.
// - A line "[name]" starts section `name` (white space around the brackets
//   and the name does not count; text after ']' is ignored). Lines before
//   the first section belong to none.
// - In a section, "name=value" is a key; white space around name and value
//   does not count. Lines starting with ';' are comments; other lines
//   without '=' are ignored.
// - A value reads without the white space around it and without one pair of
//   matching quotes (' or ") around it.
// - Names compare without regard to ASCII case. Of sections, and of keys in
//   a section, the first match wins; a later section of the same name is
//   never looked at.
// - Values are bytes of the ANSI code page, never converted.
// - A UTF-8 byte-order mark at the start is skipped, and kept.
// - Only what reads back exactly as written is stored (CanStore).
//
// The text is parsed once, into its lines and an index of its sections and
// keys, so that a lookup costs the same in a file of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ProfileText {
public:
    explicit ProfileText(std::string bytes);
    // The index points into the text's own bytes.
    ProfileText(const ProfileText&) = delete;
    ProfileText& operator=(const ProfileText&) = delete;

    // The value of `key` in `section`, as read; nothing when the section or
    // the key is missing.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // The names of `section`'s keys, the first of each name only, in no
    // particular order.
    std::vector<std::string_view> KeyNames(std::string_view section) const;

    // The file's bytes with the key set to `value`: its line replaced in
    // place, or "key=value" added after the last non-blank line of the
    // section, or the section added at the end of the file. New lines take
    // the file's own line ending (CRLF for a file that has none yet). Only
    // for names and a value that CanStore accepts.
    std::string WithValue(const std::string& section, const std::string& key, const std::string& value) const;
    // The file's bytes without the key's line, or without the section's
    // lines; nothing when there is nothing to remove.
    std::optional<std::string> WithoutKey(std::string_view section, std::string_view key) const;
    std::optional<std::string> WithoutSection(std::string_view section) const;

    // Whether a write of these names and this value would read back exactly
    // as written. A line break, a key with '=' or one that starts with ';',
    // a section with ']', names with white space around them would change
    // the file's structure or its names; a value with white space around it,
    // or in a pair of matching quotes, would read back changed.
    static bool CanStore(const std::string& section, const std::string& key, const std::string& value);

    const std::string& Bytes() const { return bytes_; }
    // The bytes, taken out of a text that is read no more: a reader that
    // keeps what it found needs no copy of them beside the index.
    std::string TakeBytes() && { return std::move(bytes_); }

private:
    struct Line {
        size_t begin;
        size_t textEnd;  // the line ending lies between textEnd and end
        size_t end;
    };
    // Names hash and compare as the rules above say.
    struct NameHash {
        size_t operator()(std::string_view name) const;
    };
    struct SameName {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    template <class T>
    using NameMap = std::unordered_map<std::string_view, T, NameHash, SameName>;
    // The line of the first key of each name, open-addressed by the name's
    // hash; each slot holds a line, or kNoLine. A list names 100,000 files
    // in three keys each: a node of a standard map took about 48 bytes a
    // key, a slot takes 8 at most three quarters full.
    struct KeyLines {
        std::vector<size_t> slots;
        size_t count = 0;
    };
    struct Section {
        size_t header;        // the line "[name]"
        size_t end;           // one past its last line
        size_t lastNonBlank;  // its header when it has no other
        KeyLines keys;
    };

    std::string_view TextOf(size_t line) const;
    std::string_view KeyNameOf(size_t line) const;
    std::optional<size_t> FindKeyLine(const Section& section, std::string_view key) const;
    // Adds the key on `line` unless a key of its name came before.
    void AddKeyLine(Section& section, size_t line);
    const Section* FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(std::string_view section, std::string_view key) const;
    std::string NewLineEnding() const;
    std::string Splice(size_t from, size_t to, std::string_view replacement) const;

    std::string bytes_;
    std::vector<Line> lines_;
    NameMap<Section> sections_;
};

// What GetPrivateProfileStringA puts into a buffer of `size` bytes (at
// least 1) for `key` of `section` in `text` (nullptr: no file): the value
// cut to size - 1 bytes, or, when the file, the section or the key is
// missing, the default less the blanks that end it, cut alike.
std::string ReadProfileString(const ProfileText* text, std::string_view section, std::string_view key,
                              const char* defaultText, size_t size);

// What GetPrivateProfileIntA gives: the default when the value is missing
// or empty, else white space, a sign, then decimal digits or "0x" and hex
// digits up to the first other character, in 32 bits.
uint32_t ReadProfileInt(const ProfileText* text, std::string_view section, std::string_view key, int defaultValue);
