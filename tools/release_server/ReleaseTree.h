// A release as a static site, for nginx, any static host or a CDN to serve
// as it is, at the release's base URL:
//   index.asp                        the version reply (a static server
//                                    ignores the query of /index.asp?action=Auto)
//   update/<segment>/list.ini        the update list of a version
//   update/<segment>/list.ini.gz     the same list gzipped (PlacedList.h)
//   update/files/<prefix>/NAME       each file, by its content and name
//   update/files/<prefix>/NAME.zst   the file compressed, when that saves
//                                    at least a tenth of it
//   update/files/<prefix>/NAME.<base>.patch
//                                    a patch that turns the file NAME whose
//                                    SHA-256 is <base> into this one, when
//                                    it is less than half of the file
//   update/files/<prefix>/tavro.bundle
//                                    a bundle of a version (BundleMaking.h)
// with <segment> the version's directory name (VersionSegment.h) and
// <prefix> the first digits of the SHA-256 of what lies there
// (ContentFilePath). A version's list offers
// each form of its files (ReleaseList.h, FormMaking.h): a patch from each
// of the last versions the tree holds, as clients order versions, that
// sort before the new one and hold a file of that name with other bytes. A file that several
// versions share is stored once, and no stored file ever changes. A version
// written with its files in update/<segment>/files/NAME, as trees were
// before, keeps them there when it is written again.
//
// Written into a tree that is being served: every file is put in place
// whole (PlacedFile.h), the files first, then the list, then the reply, and
// each step is on disk before the next begins, so a client is never offered
// a version whose list or files are not all there. An earlier version's
// list and files are left as they are: a client that read its reply before
// the switch still finds them. Writing the same release again signs its
// list anew, with a new expiry, and offers the forms it offered; it makes
// none. A form, once in the tree, is never written again: one the tree
// holds already is offered as it is, once it has been decoded into the
// file its name says.
#pragma once

#include "Release.h"
#include "ReleaseTexts.h"
#include "VersionOrder.h"

#include <functional>
#include <optional>
#include <string>

namespace release_server {

// Most clients update from one of the last few versions; one that many
// versions behind still gets a patch straight from its own files, in the
// bundle from its version.
constexpr unsigned kDefaultPatchVersions = 8;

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
// `beforeOffer`, when given, runs once the files and the list are on disk,
// before the reply offers them; what it throws leaves the reply as it was.
// `patchVersions`: from how many of the versions before this one patches
// are made; 0 makes none.
void WriteReleaseTree(const Release& release, const std::string& root, const ListSigning& signing = {},
                      const std::function<void()>& beforeOffer = {}, unsigned patchVersions = kDefaultPatchVersions);

}  // namespace release_server
