// The text of a profile (INI) file, read and edited the way the Windows
// profile functions do, while every line that an edit does not touch keeps
// its bytes, its line ending included.
//
// The rules:
// - A line "[name]" starts section `name` (white space around the brackets
//   and the name does not count; text after ']' is ignored). Lines before
//   the first section belong to none.
// - In a section, "name=value" is a key; white space around name and value
//   does not count. Lines starting with ';' are comments; other lines
//   without '=' are ignored.
// - Names compare without regard to ASCII case. Of sections, and of keys in
//   a section, the first match wins; a later section of the same name is
//   never looked at.
// - Values are bytes of the ANSI code page, never converted.
// - LF and CRLF line endings both work; a UTF-8 byte-order mark at the start
//   is skipped, and kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileText {
public:
    explicit ProfileText(const std::string& bytes);

    // The value of `key` in the profile text `bytes`, as stored, without the
    // white space around it and without one pair of matching quotes (' or ")
    // around it. Reads without building the text's lines.
    static std::optional<std::string> Lookup(std::string_view bytes, const std::string& section,
                                             const std::string& key);

    // Replaces the key's line in place, or adds "key=value" after the last
    // non-blank line of the section, or adds the section at the end of the
    // file. New lines take the file's own line ending (CRLF for a file that
    // has none yet).
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Each returns false when there was nothing to remove.
    bool RemoveKey(const std::string& section, const std::string& key);
    bool RemoveSection(const std::string& section);

    // Whether a write of these names and this value would read back as
    // written; a line break, a key with '=' or a section with ']' would
    // instead change the file's structure.
    static bool CanStore(const std::string& section, const std::string& key, const std::string& value);

    std::string Bytes() const;

private:
    struct Line {
        std::string text;
        std::string ending;  // "\n", "\r\n", or "" for a last line without one
    };
    struct Range {
        size_t header;
        size_t end;  // one past the section's last line
    };

    std::optional<Range> FindSection(const std::string& section) const;
    std::optional<size_t> FindKey(const Range& range, const std::string& key) const;
    std::string NewLineEnding() const;

    std::string byteOrderMark_;
    std::vector<Line> lines_;
};
