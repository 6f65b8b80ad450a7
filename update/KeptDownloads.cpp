/*
 * Keeps the bodies of cut transfers in a "kept" directory, each as two files: the body, named by
 * its hash, and its origin, the same name with ".from", holding URL and validator. Open comes
 * first, then KeepOnly, which takes earlier runs' files into held_. Of and Forget look only at
 * hashes in held_, which Starting adds to as well.
 */
#include "KeptDownloads.h"

#include "CFile.h"
#include "DurableFiles.h"
#include "FileDigest.h"
#include "PrivateDirectory.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr char kFromSuffix[] = ".from";

CString path(const CString& directory, const std::string& name) { return directory + name.c_str(); }

// The hash a kept file's name begins with; nullopt for another name.
std::optional<std::string> hashOfName(const std::string& name)
{
    const std::string_view hash = std::string_view(name).substr(0, 64);
    const std::string_view rest = std::string_view(name).substr(hash.size());
    // A name of 64 characters is a body's, one of 69 can only be an origin's.
    if (!ParseSha256(hash) || (!rest.empty() && rest != kFromSuffix))
        return std::nullopt;
    return std::string(hash);
}

struct Origin {
    std::string url;
    std::string validator;
};

// "<url>\n<validator>\n", as Starting writes it.
std::optional<Origin> readOrigin(const CString& file)
{
    std::string text;
    if (!durable::ReadSmallFile(file, text) || text.size() > 4096)
        return std::nullopt;
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    // The second newline must be the last character, so a record cut short is not believed:
    // "u\nv\n" has its newlines at 1 and 3 and a size of 4, while "u\nv" has no second one.
    if (second == std::string::npos || second + 1 != text.size())
        return std::nullopt;
    return Origin{text.substr(0, first), text.substr(first + 1, second - first - 1)};
}

}  // namespace

bool KeptDownloads::Open(const CString& workDirectory)
{
    const CString directory = workDirectory + "kept";
    if (GetFileAttributesA(directory) == INVALID_FILE_ATTRIBUTES)
        private_directory::Make(directory);
    if (!private_directory::IsOwn(directory))
        return false;
    // Set only once the directory passed IsOwn; while it is empty, KeepOnly does nothing.
    directory_ = directory + "\\";
    return true;
}

void KeptDownloads::KeepOnly(const std::function<bool(const std::string& sha256, const std::string& url)>& wanted)
{
    if (directory_.IsEmpty())
        return;
    for (const CString& name : private_directory::NamesStartingWith(directory_, "")) {
        const std::optional<std::string> hash = hashOfName(name.str());
        // Body and origin give the same hash, so the second of the two names is skipped while the
        // hash is held.
        if (!hash || held_.count(*hash) != 0)
            continue;
        const std::optional<Origin> origin = readOrigin(path(directory_, *hash + kFromSuffix));
        // Inserted before the decision because Forget deletes nothing for a hash that is not held.
        held_.insert(*hash);
        if (!origin || !wanted(*hash, origin->url))
            Forget(*hash);
    }
}

KeptBody KeptDownloads::Of(const std::string& sha256, const CString& url, uint64_t size) const
{
    if (held_.count(sha256) == 0)
        return {};
    const std::optional<Origin> origin = readOrigin(path(directory_, sha256 + kFromSuffix));
    const std::optional<durable::FileIdentity> body = durable::IdentityOf(BodyPath(sha256));
    // The validator belongs to one URL, so another URL starts afresh, as does a body with nothing
    // left to fetch: 1000 bytes kept of 1000.
    if (!origin || origin->url != url.str() || !body || body->size >= size)
        return {};
    return {body->size, origin->validator};
}

CString KeptDownloads::BodyPath(const std::string& sha256) const { return path(directory_, sha256); }

bool KeptDownloads::Starting(const std::string& sha256, const CString& url, const std::string& validator)
{
    // The old body goes first, so that it never lies beside the new origin.
    Forget(sha256);
    if (validator.empty())
        return true;
    // Held before the origin is written, so that Forget can clear up after a failed write.
    held_.insert(sha256);
    const std::string origin = url.str() + "\n" + validator + "\n";
    CFile file;
    if (!file.Open(path(directory_, sha256 + kFromSuffix), CFile::modeCreate | CFile::modeWrite))
        return false;
    const bool written = file.Write(origin.data(), static_cast<UINT>(origin.size()));
    // Close comes first in the test so that it runs even when the write failed.
    return file.Close() && written;
}

void KeptDownloads::Forget(const std::string& sha256)
{
    if (held_.erase(sha256) == 0)
        return;
    CFile::Remove(BodyPath(sha256));
    CFile::Remove(path(directory_, sha256 + kFromSuffix));
}
