// What the release server sends besides the files themselves.
#pragma once

#include "Release.h"
#include "update_list/UpdateList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace release_server {

// How the release's update lists are signed. Without a signer a list has
// sizes and hashes, and neither expiry nor signature.
struct ListSigning {
    // r || s over the bytes given (update_list::SigningKey::Sign).
    std::function<std::string(const std::string& bytes)> sign;
    // How long a signed list is accepted after it was signed; 0: for ever.
    unsigned validDays = 0;
};

// Signed lists are accepted for 30 days unless the publisher says
// otherwise: a captured list stops working a month after it was signed,
// which bounds how long anyone can keep a client on a superseded release,
// while a publisher who writes a static tree has weeks to sign it anew
// (the server signs each list as it is asked for).
constexpr unsigned kDefaultValidDays = 30;

// The version reply, offering the release's version and its list's URL.
std::string VersionReply(const Release& release);

// The update list: every file in the release's order with its size and
// SHA-256, as the release directory holds it now, and its version. Throws
// std::runtime_error for a file that cannot be read.
update_list::UpdateList ReleaseList(const Release& release);

// `list` as written at `now` (UTC seconds since 1970), signed as
// `signing` says.
std::string ListTextAt(update_list::UpdateList list, const ListSigning& signing, int64_t now);

// `listText`, a list as ListTextAt writes it, signed anew at `now` as
// `signing` (which must sign) says: its bytes up to its "Expires" line
// stay as they are, then come the new expiry and signature. With
// `rollout`, the list's share of installs becomes that, and nothing else
// changes: its "Rollout" line says the new share, or, in a list without
// one, a line that does follows its "Ver" line. Throws std::runtime_error,
// saying why, for a text that is no list in that form.
std::string ListTextSignedAgain(const std::string& listText, const ListSigning& signing, int64_t now,
                                std::optional<unsigned> rollout = std::nullopt);

}  // namespace release_server
