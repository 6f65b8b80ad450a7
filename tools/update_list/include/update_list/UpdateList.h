// The two texts a TAVROUpdate client reads from its update server: the
// version reply and the update list. Every server, fixture and benchmark
// writes them through here, so there is one definition of the format.
//
// Values are written as given, byte for byte (the client takes them as GBK
// text); callers keep line breaks out of them, and whoever publishes for
// real checks what a client can read (tools/release_server).
#pragma once

#include "Crypto.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace update_list {

// A smaller form of a file, which a client may fetch instead and turn back
// into the file: the file compressed, or a patch against the earlier
// version of it whose SHA-256 is `base`. Its size and hash are its own.
struct ListedForm {
    std::string url;
    uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
    std::string base;    // 64 lower-case hex digits; empty for the file compressed
};

// One file of an update. The client installs it under the text after the
// last '/' of its URL, and checks the size and the hash that are given.
struct ListedFile {
    std::string url;
    std::optional<uint64_t> size = std::nullopt;
    std::optional<std::string> sha256 = std::nullopt;  // 64 lower-case hex digits
    // At most one form without a base, patches each with a base of its own.
    std::vector<ListedForm> forms = {};
};

// A bundle: the forms of many files in one file, end to end
// (ListBundles.h). Each part names an entry by its number and one of its
// forms: "<i>" the file, "<i>z" the file compressed, "<i>p<B>" the patch
// against the file B.
struct OfferedBundle {
    std::string url;
    uint64_t size = 0;
    std::string sha256;                      // 64 lower-case hex digits
    std::optional<std::string> fromVersion;  // none: for a client with none of the files
    std::vector<std::string> parts;
};

// Section "Version": "MaxF" the number of files; for each file in this
// order "f<i>" its URL, "s<i>" its size in bytes and "h<i>" its SHA-256,
// then its forms in their order: "z<i>", "zs<i>" and "zh<i>" for the file
// compressed, "p<i>.B", "ps<i>.B" and "ph<i>.B" for a patch against the
// file B (ReleaseList.h);
// then each bundle k in its order, from 0: "b<k>", "bs<k>", "bh<k>",
// "bv<k>" when it starts from a version, and "bp<k>" its parts;
// then "Ver", the version the client records once they are installed,
// "Rollout", the share of installs in per cent that may take it now,
// "Complete=1" when the list names every file of the product, and
// "Expires", when a signed list stops being accepted. Old clients read
// only MaxF, the f<i> and Ver, and ignore the rest.
struct UpdateList {
    std::vector<ListedFile> files;
    // No value: no "Ver" key, and the client records the version the
    // endpoint offered.
    std::optional<std::string> version;
    // UTC seconds since 1970; no value: the list never expires.
    std::optional<int64_t> expires = std::nullopt;
    // The list names the whole product: a client may remove a file it
    // installed earlier that the list no longer names.
    bool complete = false;
    // The share of installs, 0 to 100 per cent, that may take the release
    // now; no value: no "Rollout" key, and every install takes it.
    std::optional<unsigned> rollout = std::nullopt;
    std::vector<OfferedBundle> bundles = {};
};

// A file of `bytes` at `url`, with their size and SHA-256.
ListedFile DescribedFile(std::string url, const std::string& bytes);
// The digest as 64 lower-case hex digits.
std::string HexOf(const crypto::Sha256Digest& digest);

// The list as an INI file in CRLF lines.
std::string ListText(const UpdateList& list);

// `listText` followed by its last line, "Sig=" and base64 of `signature`
// (r || s, as SigningKey::Sign makes it): the signature covers exactly
// the bytes before that line.
std::string WithSignatureLine(const std::string& listText, const std::string& signature);

// A list's text without the lines that change each time it is signed, its
// last line "Sig=..." and the "Expires=..." line before it: two lists that
// agree on this name the same files and the same version.
std::string WithoutValidityLines(const std::string& listText);

// `bytes` in base64, the standard alphabet with padding.
std::string Base64(const std::string& bytes);

// "TAVRO#<version>#<listUrl>#": the client reads the version between the
// first and the second '#', the list's URL between the second and the third.
std::string VersionReply(const std::string& version, const std::string& listUrl);

}  // namespace update_list
