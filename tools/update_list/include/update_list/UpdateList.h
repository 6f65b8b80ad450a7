// The two texts a TAVROUpdate client reads from its update server: the
// version reply and the update list. Every server, fixture and benchmark
// writes them through here, so there is one definition of the format.
//
// Values are written as given, byte for byte (the client takes them as GBK
// text); callers keep line breaks out of them, and whoever publishes for
// real checks what a client can read (tools/release_server).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace update_list {

// One file of an update. The client installs it under the text after the
// last '/' of its URL.
struct ListedFile {
    std::string url;
};

// Section "Version": "MaxF" the number of files, "f1".."fN" their URLs in
// this order, then "Ver", the version the client records once they are
// installed.
struct UpdateList {
    std::vector<ListedFile> files;
    // No value: no "Ver" key, and the client records the version the
    // endpoint offered.
    std::optional<std::string> version;
};

// The list as an INI file in CRLF lines.
std::string ListText(const UpdateList& list);

// "TAVRO#<version>#<listUrl>#": the client reads the version between the
// first and the second '#', the list's URL between the second and the third.
std::string VersionReply(const std::string& version, const std::string& listUrl);

}  // namespace update_list
