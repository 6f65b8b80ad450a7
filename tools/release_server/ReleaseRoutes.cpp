/*
 * Registers a release on a server: the reply, an unsigned list and the forms as fixed bodies, a
 * signed list as a handler, and the files by their paths on disk.
 */
#include "ReleaseRoutes.h"

#include <ctime>
#include <filesystem>

namespace release_server {

void ServeRelease(httpfixture::Server& server, const Release& release, const ListSigning& signing)
{
    // ReleaseList hashes the files before a route is added, so an unreadable one throws with the
    // server unchanged.
    ServeRelease(server, release, signing, ReleaseList(release), {});
}

void ServeRelease(httpfixture::Server& server, const Release& release, const ListSigning& signing,
                  const update_list::UpdateList& list, const std::vector<ServedForm>& forms)
{
    server.Route(kReplyPath, httpfixture::Reply::Body(VersionReply(release)));
    if (signing.sign) {
        // The handler runs after this call has returned, so it captures copies.
        server.Route(ListPath(release), httpfixture::Reply([list, signing](httpfixture::Exchange& exchange) {
                         httpfixture::Reply::Body(ListTextAt(list, signing, std::time(nullptr)))(exchange);
                     }));
    } else {
        // Without a signer the text does not depend on the time, so it is made once and the 0 goes
        // unused.
        server.Route(ListPath(release), httpfixture::Reply::Body(ListTextAt(list, signing, 0)));
    }
    for (const std::string& name : release.fileNames)
        server.Route(FilePath(release, name),
                     httpfixture::Reply::StaticFile((std::filesystem::path(release.directory) / name).string()));
    for (const ServedForm& form : forms)
        server.Route(form.path, httpfixture::Reply::Body(form.bytes));
}

}  // namespace release_server
