#include "ReleaseTexts.h"

namespace release_server {

std::string VersionReply(const Release& release)
{
    return "TAVRO#" + release.version + "#" + ListUrl(release) + "#";
}

std::string UpdateList(const Release& release)
{
    std::string list = "[Version]\r\nMaxF=" + std::to_string(release.fileNames.size()) + "\r\n";
    for (size_t i = 0; i < release.fileNames.size(); ++i)
        list += "f" + std::to_string(i + 1) + "=" + FileUrl(release, release.fileNames[i]) + "\r\n";
    return list + "Ver=" + release.version + "\r\n";
}

}  // namespace release_server
