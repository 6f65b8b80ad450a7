#include "update_list/UpdateList.h"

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

}  // namespace

std::string ListText(const UpdateList& list)
{
    Keys keys = {{"MaxF", std::to_string(list.files.size())}};
    for (size_t i = 0; i < list.files.size(); ++i)
        keys.emplace_back("f" + std::to_string(i + 1), list.files[i].url);
    if (list.version)
        keys.emplace_back("Ver", *list.version);
    return SectionText("Version", keys);
}

std::string VersionReply(const std::string& version, const std::string& listUrl)
{
    return "TAVRO#" + version + "#" + listUrl + "#";
}

}  // namespace update_list
