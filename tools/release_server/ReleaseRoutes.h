// The release's answers on a server: the version reply at /index.asp (its
// query is not looked at, as a static file server would not either), the
// update list, and each file of the release, read from disk when asked
// for, as nginx serves a static file: with an ETag and a Last-Modified
// date, and a Range answered when its If-Range still names the file, so a
// cut download resumes. Every other path, ".." included, gets 404.
//
// The list's sizes and hashes are those of the files when the routes were
// made: a file changed after that is refused by the clients, so publish a
// changed release as a new version. A signed list is signed anew for each
// request, so that it never expires on a server that keeps running.
#pragma once

#include "Release.h"
#include "ReleaseTexts.h"
#include "httpfixture/Server.h"

#include <string>
#include <vector>

namespace release_server {

void ServeRelease(httpfixture::Server& server, const Release& release, const ListSigning& signing = {});

// A file's smaller form, held in memory, at its server path.
struct ServedForm {
    std::string path;
    std::string bytes;
};

// The same with `list`, the release's list with its forms, and the forms
// it names.
void ServeRelease(httpfixture::Server& server, const Release& release, const ListSigning& signing,
                  const update_list::UpdateList& list, const std::vector<ServedForm>& forms);

}  // namespace release_server
