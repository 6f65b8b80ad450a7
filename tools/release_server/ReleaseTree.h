// A release as a static site, for nginx, any static host or a CDN to serve
// as it is, at the release's base URL:
//   index.asp                        the version reply (a static server
//                                    ignores the query of /index.asp?action=Auto)
//   update/<segment>/list.ini        the update list
//   update/<segment>/files/NAME      each file
// with <segment> the version's directory name (VersionSegment.h).
//
// Written into a tree that is being served: every file is put in place
// whole (PlacedFile.h), the files first, then the list, then the reply, and
// each step is on disk before the next begins, so a client is never offered
// a version whose list or files are not all there. An earlier version's
// directory is left as it is: a client that read its reply before the
// switch still finds its list and files. Writing the same release again
// signs its list anew, with a new expiry.
#pragma once

#include "Release.h"
#include "ReleaseTexts.h"
#include "VersionOrder.h"

#include <optional>
#include <string>

namespace release_server {

// The version `root`'s reply offers now, as clients read it, with a clause
// naming the reply; nullopt when the tree has no reply. Throws
// std::runtime_error when it cannot be read.
std::optional<EarlierVersion> VersionOnOffer(const std::string& root);

// Writes `release` into `root`, making it when it is missing. Throws
// std::runtime_error, saying why, when a step fails, and, before anything
// is written, when `root` already holds this version with other contents:
// a published version never changes, since clients may be fetching it.
// Whether clients take the version is the caller's to check
// (VersionOnOffer, VersionOrder.h).
void WriteReleaseTree(const Release& release, const std::string& root, const ListSigning& signing = {});

}  // namespace release_server
