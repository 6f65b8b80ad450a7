#include "ReleaseTexts.h"

#include "update_list/UpdateList.h"

namespace release_server {

std::string VersionReply(const Release& release)
{
    return update_list::VersionReply(release.version, ListUrl(release));
}

std::string UpdateList(const Release& release)
{
    update_list::UpdateList list{{}, release.version};
    for (const std::string& name : release.fileNames)
        list.files.push_back({FileUrl(release, name)});
    return update_list::ListText(list);
}

}  // namespace release_server
