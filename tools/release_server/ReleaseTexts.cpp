/*
 * Makes the version reply and the update list, and signs lists. ReleaseList hashes the release's
 * files into a list, and ListTextAt turns a list into text. ListTextSignedAgain starts from
 * finished text instead and checks its form before it changes anything. Both end in SignedAt when
 * they sign, so a new list and a renewed one get their expiry and signature in the same way.
 */
#include "ReleaseTexts.h"

#include "Crypto.h"
#include "ReleaseList.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace release_server {

namespace {

update_list::ListedFile DescribedFileAt(const std::string& url, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    crypto::Sha256 hash;
    std::vector<char> buffer(1 << 20);
    uint64_t size = 0;
    // The last read of a file usually comes up short and fails, yet gcount still counts its bytes,
    // so they are hashed too; the loop ends at a read that yields none.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        hash.Update(buffer.data(), static_cast<size_t>(in.gcount()));
        size += static_cast<uint64_t>(in.gcount());
    }
    const std::optional<crypto::Sha256Digest> digest = hash.Finish();
    // Reaching the end of the file is the one good way out of the loop. A file that did not open
    // fails without it, and the throw keeps the hash of a part out of the list.
    if (!in.eof() || in.bad() || !digest)
        throw std::runtime_error("cannot read " + path.string() + " to hash it");
    return {url, size, update_list::HexOf(*digest)};
}

}  // namespace

std::string VersionReply(const Release& release)
{
    return update_list::VersionReply(release.version, ListUrl(release));
}

update_list::UpdateList ReleaseList(const Release& release)
{
    update_list::UpdateList list{{}, release.version};
    list.complete = release.complete;
    list.rollout = release.rollout;
    for (const std::string& name : release.fileNames)
        list.files.push_back(DescribedFileAt(FileUrl(release, name), std::filesystem::path(release.directory) / name));
    return list;
}

namespace {

std::string SignedAt(std::string text, const ListSigning& signing, int64_t now)
{
    // The expiry is added before the text is signed, so the signature covers it: 30 days put it
    // 2592000 seconds after `now`. With 0 the line is left out.
    if (signing.validDays > 0)
        text += "Expires=" + std::to_string(now + int64_t{86400} * signing.validDays) + "\r\n";
    return update_list::WithSignatureLine(text, signing.sign(text));
}

// The start of the CRLF line of `body` whose text begins with `start`,
// when exactly one does; npos when none does.
size_t OnlyLineStartingWith(const std::string& body, const std::string& start)
{
    // The line feed in front lets the first line match as later ones do, and makes the position
    // found the line's start in `body`: in "A=1\r\nVer=2\r\n" the search for "Ver=" gives 5, where
    // V stands.
    const std::string lines = "\n" + body;
    const size_t at = lines.find("\n" + start);
    if (at != std::string::npos && lines.find("\n" + start, at + 1) != std::string::npos)
        throw std::runtime_error("it holds more than one line beginning " + start);
    return at;
}

// `body` with "Rollout=<percent>" as its share of installs.
std::string WithRollout(const std::string& body, unsigned percent)
{
    const std::string line = "Rollout=" + std::to_string(percent) + "\r\n";
    std::string changed = body;
    if (const size_t at = OnlyLineStartingWith(body, "Rollout="); at != std::string::npos) {
        // The 2 takes in the old line's CR LF, since `line` brings its own. The search for it
        // succeeds because ListTextSignedAgain passes only a body that ends in CR LF.
        changed.replace(at, body.find("\r\n", at) + 2 - at, line);
    } else {
        const size_t version = OnlyLineStartingWith(body, "Ver=");
        if (version == std::string::npos)
            throw std::runtime_error("it has no Ver= line for the Rollout= line to follow");
        changed.insert(body.find("\r\n", version) + 2, line);
    }
    // A key in another form (in other letters, with blanks) would be the
    // one a client reads.
    if (ReadReleaseList(changed).rollout != std::optional<CString>(CString(std::to_string(percent).c_str())))
        throw std::runtime_error("it holds Rollout in a form other than the Rollout= line this tool writes");
    return changed;
}

}  // namespace

std::string ListTextAt(update_list::UpdateList list, const ListSigning& signing, int64_t now)
{
    if (!signing.sign)
        return update_list::ListText(list);
    return SignedAt(update_list::ListText(list), signing, now);
}

std::string ListTextSignedAgain(const std::string& listText, const ListSigning& signing, int64_t now,
                                std::optional<unsigned> rollout)
{
    const std::string body = update_list::WithoutValidityLines(listText);
    // New lines are appended straight to the body, so a last line without its ending would run
    // into the first of them.
    if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0)
        throw std::runtime_error("it does not end in a line that ends with CR LF, as the lists this tool writes do");
    if (!ReadReleaseList(body).fileCount)
        throw std::runtime_error("it has no MaxF in section Version, so it is no update list");
    // Another Expires or Sig would be the one a client reads, or refuses.
    const std::string lines = "\n" + body;
    if (ReadReleaseList(body).values.expires || lines.find("\nSig=") != std::string::npos)
        throw std::runtime_error("it holds Expires= or Sig= elsewhere than in its last two lines, where this tool "
                                 "writes them");
    // The share is changed before signing, since the signature is made over the whole body.
    return SignedAt(rollout ? WithRollout(body, *rollout) : body, signing, now);
}

}  // namespace release_server
