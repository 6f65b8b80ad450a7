#include "update_list/UpdateList.h"

#include <algorithm>
#include <utility>

namespace update_list {

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

std::string SectionText(const std::string& name, const Keys& keys)
{
    std::string text = "[" + name + "]\r\n";
    for (const auto& [key, value] : keys)
        text += key + "=" + value + "\r\n";
    return text;
}

// `text` without its last CRLF line when that line begins with `start`.
std::string WithoutLastLine(const std::string& text, const std::string& start)
{
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return text;
    const size_t previous = text.rfind('\n', text.size() - 3);
    const size_t lineStart = previous == std::string::npos ? 0 : previous + 1;
    return text.compare(lineStart, start.size(), start) == 0 ? text.substr(0, lineStart) : text;
}

}  // namespace

ListedFile DescribedFile(std::string url, const std::string& bytes)
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    const std::optional<crypto::Sha256Digest> digest = hash.Finish();
    return {std::move(url), bytes.size(), digest ? std::optional<std::string>(HexOf(*digest)) : std::nullopt};
}

std::string HexOf(const crypto::Sha256Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string ListText(const UpdateList& list)
{
    Keys keys = {{"MaxF", std::to_string(list.files.size())}};
    for (size_t i = 0; i < list.files.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const ListedFile& file = list.files[i];
        keys.emplace_back("f" + number, file.url);
        if (file.size)
            keys.emplace_back("s" + number, std::to_string(*file.size));
        if (file.sha256)
            keys.emplace_back("h" + number, *file.sha256);
        for (const ListedForm& form : file.forms) {
            const std::string name = form.base.empty() ? number : number + "." + form.base;
            const std::string kind = form.base.empty() ? "z" : "p";
            keys.emplace_back(kind + name, form.url);
            keys.emplace_back(kind + "s" + name, std::to_string(form.size));
            keys.emplace_back(kind + "h" + name, form.sha256);
        }
    }
    for (size_t k = 0; k < list.bundles.size(); ++k) {
        const std::string number = std::to_string(k);
        const OfferedBundle& bundle = list.bundles[k];
        keys.emplace_back("b" + number, bundle.url);
        keys.emplace_back("bs" + number, std::to_string(bundle.size));
        keys.emplace_back("bh" + number, bundle.sha256);
        if (bundle.fromVersion)
            keys.emplace_back("bv" + number, *bundle.fromVersion);
        std::string parts;
        for (const std::string& part : bundle.parts)
            parts += (parts.empty() ? "" : " ") + part;
        keys.emplace_back("bp" + number, parts);
    }
    if (list.version)
        keys.emplace_back("Ver", *list.version);
    if (list.rollout)
        keys.emplace_back("Rollout", std::to_string(*list.rollout));
    if (list.complete)
        keys.emplace_back("Complete", "1");
    if (list.expires)
        keys.emplace_back("Expires", std::to_string(*list.expires));
    return SectionText("Version", keys);
}

std::string WithSignatureLine(const std::string& listText, const std::string& signature)
{
    return listText + "Sig=" + Base64(signature) + "\r\n";
}

std::string WithoutValidityLines(const std::string& listText)
{
    return WithoutLastLine(WithoutLastLine(listText, "Sig="), "Expires=");
}

std::string Base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (size_t j = 0; j < 4; ++j)
            text += j <= count ? alphabet[(group >> (18 - 6 * j)) & 63] : '=';
    }
    return text;
}

std::string VersionReply(const std::string& version, const std::string& listUrl)
{
    return "TAVRO#" + version + "#" + listUrl + "#";
}

}  // namespace update_list
