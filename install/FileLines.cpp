/*
 * Writes a file's digest and identity as text and parses them back. Both parsers consume `rest`
 * from the front through takeField, so a caller must call them in the order the fields were
 * written, and finds the name in what remains.
 */
#include "FileLines.h"

#include "Decimal.h"

namespace {

// With no space left it returns an empty field and leaves `rest` whole, so a field at the very end
// of a line is not taken.
std::string_view takeField(std::string_view& rest)
{
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos)
        return {};
    const std::string_view field = rest.substr(0, space);
    rest.remove_prefix(space + 1);
    return field;
}

}  // namespace

void AppendDigest(std::string& text, const FileDigest& digest)
{
    text.append(std::to_string(digest.size)).append(" ").append(Sha256Text(digest.sha256));
}

void AppendIdentity(std::string& text, const durable::FileIdentity& identity)
{
    text.append(std::to_string(identity.volume)).append(":").append(std::to_string(identity.file));
    text.append(":").append(std::to_string(identity.size)).append(":").append(std::to_string(identity.modified));
}

std::optional<FileDigest> TakeDigest(std::string_view& rest)
{
    const std::optional<uint64_t> size = ParseDecimal(takeField(rest));
    const std::optional<crypto::Sha256Digest> sha256 = ParseSha256(takeField(rest));
    if (!size || !sha256)
        return std::nullopt;
    return FileDigest{*size, *sha256};
}

std::optional<durable::FileIdentity> TakeIdentity(std::string_view& rest)
{
    std::string_view field = takeField(rest);
    durable::FileIdentity identity;
    uint64_t* const parts[] = {&identity.volume, &identity.file, &identity.size, &identity.modified};
    for (size_t i = 0; i < 4; ++i) {
        // The first three parts end at a colon and the fourth takes what remains: "7:12:300:45"
        // gives 7, 12, 300 and 45.
        const size_t end = i < 3 ? field.find(':') : field.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::optional<uint64_t> value = ParseDecimal(field.substr(0, end));
        if (!value)
            return std::nullopt;
        *parts[i] = *value;
        field.remove_prefix(i < 3 ? end + 1 : end);
    }
    return identity;
}
