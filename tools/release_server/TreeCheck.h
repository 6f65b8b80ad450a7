// A static tree read as a client reads it: the reply at index.asp, the list
// it names, the list's signature under the clients' keys, its version and
// expiry, and every file it names, present with its size and SHA-256 under
// a name a client installs. The rules are the client's own (release/), so
// a tree that passes is one a client installs, and a finding says why not.
#pragma once

#include "framework.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace release_server {

struct Finding {
    enum class Kind { Fine, Warning, Error };
    Kind kind;
    std::string text;
};

// "ok: ...", "warning: ..." or "error: ...".
std::string FindingLine(const Finding& finding);
// Whether a client would install the release the findings are of: none is
// an error.
bool ClientWouldInstall(const std::vector<Finding>& findings);

// A list in a tree, at the path its URL names.
struct TreeList {
    std::string version;   // the version the reply offers, GBK
    std::string listUrl;   // as the reply names it
    std::string baseUrl;   // the address of the tree: listUrl before its "/update/"
    std::string listPath;  // the list's file in the tree
};

// The offer of `root`'s index.asp. Throws std::runtime_error, saying why,
// when there is none a client would follow.
TreeList OfferedList(const std::string& root);
// The same for an offer of `version` (GBK) at `listUrl`, not yet in the reply.
TreeList ListOfOffer(const std::string& root, const std::string& version, const std::string& listUrl);

// What a client built with `publicKeys` (as UPDATE_PUBLIC_KEY takes them;
// empty: a client without a key) makes at `now` (UTC seconds since 1970)
// of `listBytes` as `list`, with the files of `root`. One finding per
// thing checked, in the order a client meets them. A version that does
// not sort after 2.0.0.0 is an error unless `olderAllowed`, the
// publisher's deliberate choice, when it is a warning.
std::vector<Finding> CheckList(const std::string& root, const TreeList& list, const std::string& listBytes,
                               const std::string& publicKeys, int64_t now, bool olderAllowed = false);

// The reply, then CheckList of the list it names as the tree holds it.
std::vector<Finding> CheckTree(const std::string& root, const std::string& publicKeys, int64_t now);

// How many installs a list's "Rollout" value offers the release to, as
// clients read it: "offered to 5 % of installs", "offered to every install
// (no Rollout=)", or why clients refuse it.
std::string ShareText(const std::optional<CString>& rollout);

// "2025-01-31 12:00:00 UTC".
std::string UtcTime(int64_t seconds);

// Under this much time before its expiry a list draws a warning: a weekly
// job that signs it anew has missed a run.
constexpr int64_t kExpiryWarningSeconds = 7 * 86400;

}  // namespace release_server
