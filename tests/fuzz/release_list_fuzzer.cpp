// Any update list, read both ways: once as a run reads it, from its bytes in
// memory, and once as it would read stored, through the profile functions.
// The file count, every entry's URL, size and hash, the version and the
// expiry must come out the same, and the entries the run visits must be
// exactly those the profile functions find among 1 to MaxF. So must each
// entry's smaller forms: the compressed file, and the patch against every
// base the list's bytes spell after a '.', as the profile functions read
// their three keys by name. Every bundle the run reads holds its parts end
// to end, each a form of a distinct entry, and told apart from the bundle's
// bytes gives each part exactly its size.
#include "FileDigest.h"
#include "ReleaseList.h"
#include "win32_api.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The profile functions are asked for at most this many entries of a list,
// whatever its count.
constexpr int kEntriesAsked = 64;

const std::string& ListPath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string directory = std::string(tmp && *tmp ? tmp : "/tmp") + "/release-list-fuzz-XXXXXX";
        if (!::mkdtemp(directory.data()))
            std::abort();
        return directory + "/TemUpLst.ini";
    }();
    return path;
}

void Store(const uint8_t* data, size_t size)
{
    const int fd = ::open(ListPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    ::close(fd);
}

// The key as the profile functions read it, as the run takes a read (up to
// its first zero byte), in a buffer one byte longer than the run's so that
// a value the run would refuse as too long shows as one; nullopt when the
// key is missing, told by two reads with different defaults.
std::optional<std::string> Stored(const std::string& key)
{
    char first[MAX_PATH + 1] = {};
    char second[MAX_PATH + 1] = {};
    GetPrivateProfileStringA("Version", key.c_str(), "\x01", first, sizeof first, ListPath().c_str());
    GetPrivateProfileStringA("Version", key.c_str(), "\x02", second, sizeof second, ListPath().c_str());
    if (std::string(first) == "\x01" && std::string(second) == "\x02")
        return std::nullopt;
    return std::string(first);
}

// What the run takes of a value from memory, seen through the same buffer.
std::optional<std::string> AsStoredRead(std::optional<std::string_view> value)
{
    if (!value)
        return std::nullopt;
    return std::string(value->substr(0, MAX_PATH));
}

std::optional<std::string> AsStoredRead(const std::optional<CString>& value)
{
    return value ? AsStoredRead(std::optional<std::string_view>(value->str())) : std::nullopt;
}

void Expect(bool holds)
{
    if (!holds)
        std::abort();
}

// The bases a patch key of `data` may name: 64 hex digits after a '.', in
// lower case, as a name compares; at most a few.
std::vector<std::string> BasesIn(const std::string& data)
{
    std::vector<std::string> bases;
    for (size_t dot = data.find('.'); dot != std::string::npos && bases.size() < 4; dot = data.find('.', dot + 1)) {
        std::string hex = data.substr(dot + 1, 64);
        for (char& c : hex)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ParseSha256(hex))
            bases.push_back(hex);
    }
    return bases;
}

// The profile functions' reading of a form: its three keys by name, the
// run's rule over what they read.
struct StoredOffer {
    std::string url;
    FileDigest form;
    std::optional<crypto::Sha256Digest> base;
};

std::optional<StoredOffer> StoredForm(const std::string& url, const std::string& size, const std::string& hash,
                                      std::optional<crypto::Sha256Digest> base)
{
    const std::optional<std::string> u = Stored(url);
    const std::optional<std::string> s = Stored(size);
    const std::optional<std::string> h = Stored(hash);
    // A value a read cuts shows one byte longer than a read keeps, and so
    // is refused alike.
    const std::optional<OfferedForm> form = FormOf(u ? std::optional<std::string_view>(*u) : std::nullopt,
                                                   s ? std::optional<std::string_view>(*s) : std::nullopt,
                                                   h ? std::optional<std::string_view>(*h) : std::nullopt, base);
    if (!form)
        return std::nullopt;
    return StoredOffer{*u, form->form, form->base};
}

void ExpectSameForm(const OfferedForm* run, const std::optional<StoredOffer>& stored)
{
    Expect((run != nullptr) == stored.has_value());
    if (run != nullptr)
        Expect(AsStoredRead(run->url) == stored->url && run->form == stored->form && run->base == stored->base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ReleaseList list = ReadReleaseList(std::string(reinterpret_cast<const char*>(data), size));
    Store(data, size);

    const bool hasCount = Stored("MaxF").has_value();
    Expect(list.fileCount.has_value() == hasCount);
    if (hasCount)
        Expect(*list.fileCount == static_cast<int>(GetPrivateProfileIntA("Version", "MaxF", 0, ListPath().c_str())));
    Expect(AsStoredRead(list.values.version) == Stored("Ver"));
    Expect(AsStoredRead(list.values.expires) == Stored("Expires"));
    if (!hasCount)
        return 0;

    // Every entry the run visits is one the profile functions find, and
    // reads alike.
    int previous = 0;
    for (const ListEntry& entry : list.entries) {
        Expect(entry.number > previous && entry.number <= *list.fileCount);
        previous = entry.number;
        const std::string number = std::to_string(entry.number);
        Expect(AsStoredRead(entry.url) == Stored("f" + number));
        Expect(AsStoredRead(entry.values.size) == Stored("s" + number));
        Expect(AsStoredRead(entry.values.sha256) == Stored("h" + number));
    }
    const std::vector<std::string> bases = BasesIn(std::string(reinterpret_cast<const char*>(data), size));
    for (const ListEntry& entry : list.entries) {
        if (entry.number > kEntriesAsked)
            break;
        const std::string number = std::to_string(entry.number);
        ExpectSameForm(list.CompressedForm(entry), StoredForm("z" + number, "zs" + number, "zh" + number, std::nullopt));
        for (const std::string& base : bases) {
            const std::string name = number + "." + base;
            ExpectSameForm(list.PatchFrom(entry, *ParseSha256(base)),
                           StoredForm("p" + name, "ps" + name, "ph" + name, ParseSha256(base)));
        }
    }
    for (const ListedBundle& bundle : list.bundles) {
        uint64_t offset = 0;
        std::vector<bool> seen(list.entries.size());
        for (const BundlePart& part : bundle.parts) {
            Expect(part.offset == offset && part.entry < list.entries.size() && !seen[part.entry]);
            Expect((part.form == PartForm::Patch) == part.base.has_value() && (!part.base || bundle.fromVersion));
            seen[part.entry] = true;
            offset += part.digest.size;
        }
        Expect(offset == bundle.digest.size);
        if (bundle.digest.size > (1 << 16))
            continue;
        BundleParts parts(bundle);
        std::vector<BundleParts::Piece> pieces;
        std::vector<uint64_t> got(bundle.parts.size());
        const std::string bytes(static_cast<size_t>(bundle.digest.size), 'x');
        for (size_t at = 0; at < bytes.size(); at += 7) {
            Expect(parts.Take(bytes.data() + at, std::min<size_t>(7, bytes.size() - at), pieces));
            for (const BundleParts::Piece& piece : pieces)
                got[piece.part] += piece.count;
        }
        Expect(parts.Whole() && !parts.Take("x", 1, pieces));
        for (size_t i = 0; i < bundle.parts.size(); ++i)
            Expect(got[i] == bundle.parts[i].digest.size);
    }
    // And the run misses none of those the profile functions find.
    const int asked = std::min(*list.fileCount, kEntriesAsked);
    for (int number = 1; number <= asked; ++number) {
        const bool visited = std::any_of(list.entries.begin(), list.entries.end(),
                                         [number](const ListEntry& entry) { return entry.number == number; });
        Expect(visited == Stored("f" + std::to_string(number)).has_value());
    }
    return 0;
}
