/*
 * Guards a tree against lists its clients would refuse because of the key that signed them.
 * RequireTreeKey is the check and must run before anything is written, since its error promises
 * that nothing has changed; RecordTreeKey then stores the key in the tree. Both go by the key file
 * in the tree's root. Where that holds no key, the check falls back on the list the tree offers
 * now.
 */
#include "TreeKeys.h"

#include "ListSignature.h"
#include "PlacedFile.h"
#include "TreeCheck.h"
#include "TreeVersions.h"
#include "update_list/UpdateList.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace release_server {

namespace {

fs::path KeysPath(const std::string& root)
{
    return fs::path(root) / kTreeKeysFile;
}

// The keys the tree records; empty when it records none.
std::vector<std::string> RecordedKeys(const std::string& root)
{
    const fs::path path = KeysPath(root);
    // symlink_status does not follow links, so a dangling link counts as present and ends in the
    // error below instead of passing for a tree without keys.
    if (!fs::exists(fs::symlink_status(path)))
        return {};
    const std::optional<std::string> text = ReadRegularFile(path.string());
    if (!text)
        throw std::runtime_error("cannot read " + path.string() + ", the keys the tree's lists are signed with");
    // Lines are kept byte for byte and later compared whole, so even a trailing space makes a
    // different key.
    std::vector<std::string> keys;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            keys.push_back(line);
    return keys;
}

// The list the tree offers now, when it has an offer.
std::optional<std::string> OfferedListText(const std::string& root)
{
    if (!fs::exists(fs::symlink_status(fs::path(root) / "index.asp")))
        return std::nullopt;
    return ReadRegularFile(OfferedList(root).listPath);
}

std::string Fingerprints(const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& key : keys)
        text += (text.empty() ? "" : ", ") + KeyFingerprint(key);
    return text;
}

}  // namespace

std::string KeyFingerprint(const std::string& publicKey)
{
    // The shortened digest serves messages only; decisions compare whole keys.
    return "SHA256:" + update_list::HexOf(DigestOfBytes(publicKey).sha256).substr(0, 16);
}

void RequireTreeKey(const std::string& root, const std::string& publicKey, bool keyChanges)
{
    if (keyChanges)
        return;
    const std::vector<std::string> keys = RecordedKeys(root);
    std::string signedWith;
    if (!keys.empty()) {
        if (std::find(keys.begin(), keys.end(), publicKey) != keys.end())
            return;
        signedWith = "the tree's lists are signed with " + Fingerprints(keys) + " (" + KeysPath(root).string() + ")";
    } else {
        // Without a record the offered list decides. An unsigned list loses nothing when its
        // validity lines are removed, so it comes back equal and passes. An empty key never
        // matches a signed list.
        const std::optional<std::string> offered = OfferedListText(root);
        // A list a key signed ends in its validity lines.
        if (!offered || update_list::WithoutValidityLines(*offered) == *offered ||
            (!publicKey.empty() && CheckListSignature(*offered, publicKey.c_str()) == Refusal::None))
            return;
        signedWith = "the list " + root + " offers is signed, with a key other than the one given";
    }
    const std::string given = publicKey.empty() ? "no key is given, so every list would go unsigned"
                                                : "the key given is " + KeyFingerprint(publicKey);
    throw std::runtime_error(signedWith + ", and " + given +
                             ": clients built with the tree's keys would refuse every list written now. Nothing "
                             "is changed. Sign with the tree's key; to move the tree to a new key, once clients "
                             "carry it, give --new-key with it (README: \"Changing keys\")");
}

void RecordTreeKey(const std::string& root, const std::string& publicKey, bool keyChanges)
{
    // The first key recorded stands until a change is declared; then the file is replaced by one
    // line, dropping every earlier key.
    if (!keyChanges && !RecordedKeys(root).empty())
        return;
    PlaceText(KeysPath(root), publicKey + "\n");
    SyncDirectory(root);
}

}  // namespace release_server
