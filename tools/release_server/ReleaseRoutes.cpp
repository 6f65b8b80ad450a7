#include "ReleaseRoutes.h"

#include "ReleaseTexts.h"

#include <filesystem>

namespace release_server {

void ServeRelease(httpfixture::Server& server, const Release& release)
{
    server.Route(kReplyPath, httpfixture::Reply::Body(VersionReply(release)));
    server.Route(ListPath(release), httpfixture::Reply::Body(UpdateList(release)));
    for (const std::string& name : release.fileNames)
        server.Route(FilePath(release, name),
                     httpfixture::Reply::File((std::filesystem::path(release.directory) / name).string()));
}

}  // namespace release_server
