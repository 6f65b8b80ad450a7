/*
 * Checks a static release tree as a client would meet it and gathers what it finds as ok, warning
 * and error lines. CheckTree starts from the version reply, which yields the version, the list's
 * URL and the tree's base URL. CheckList then parses the list and passes it through one check
 * after another, each appending to the same vector. URLs become paths under the root by taking off
 * the base URL. Often the severity hangs on whether public keys are given, since clients built
 * with a key refuse more. ClientWouldInstall looks for errors alone.
 */
#include "TreeCheck.h"

#include "Decimal.h"
#include "ExpectedFile.h"
#include "FileDigest.h"
#include "FormMaking.h"
#include "InstallableName.h"
#include "ListSignature.h"
#include "ReleaseList.h"
#include "Rollout.h"
#include "TransferLimits.h"
#include "TreeVersions.h"
#include "UpdateListRules.h"
#include "VersionOrder.h"
#include "VersionReply.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace release_server {

namespace {

// The slashes on both sides make the search match a whole path segment, so a directory such as
// "myupdate" is not taken for it.
constexpr char kUpdateDirectory[] = "/update/";

// These three have the same signature so that a caller can choose the severity first and then call
// the choice, as in (keyed ? Error : Warning)(text).
Finding Fine(std::string text) { return {Finding::Kind::Fine, std::move(text)}; }
Finding Warning(std::string text) { return {Finding::Kind::Warning, std::move(text)}; }
Finding Error(std::string text) { return {Finding::Kind::Error, std::move(text)}; }

// At most `most` bytes of the regular file at `path`, or nullopt with why
// in `why`.
std::optional<std::string> ReadTreeFile(const fs::path& path, uint64_t most, std::string& why)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        // symlink_status does not follow links while is_regular_file does, so a link whose target
        // is gone is reported as not a regular file rather than as missing.
        why = fs::exists(fs::symlink_status(path, error)) ? "is not a regular file" : "is missing";
        return std::nullopt;
    }
    // On failure file_size returns the largest value of its type, which also enters this branch.
    // The error code is therefore looked at first when the reason is chosen.
    if (fs::file_size(path, error) > most || error) {
        why = error ? "cannot be read: " + error.message() : "is larger than the " + std::to_string(most) + " bytes a client reads";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

// The file of the tree that `url` names, when it lies below `baseUrl` and
// names a path without "." or ".." in it; empty otherwise.
std::string PathInTree(const std::string& root, const std::string& baseUrl, const std::string& url)
{
    // The slash belongs to the comparison: with the base BASE/app, a URL in BASE/apple does not
    // match. A URL shorter than the prefix fails too, so the substr below never starts past the
    // end.
    if (url.compare(0, baseUrl.size() + 1, baseUrl + "/") != 0)
        return "";
    const fs::path relative = fs::path(url.substr(baseUrl.size() + 1));
    // A trailing slash gives an empty last part, so "files/" is turned down as naming no file.
    for (const fs::path& part : relative)
        if (part == "." || part == ".." || part.empty())
            return "";
    return (fs::path(root) / relative).string();
}

// "3 days and 4 hours", "5 hours", "20 minutes".
std::string Span(int64_t seconds)
{
    // The smaller units are dropped, not rounded: 273600 seconds are 3 days and 14400 seconds,
    // hence "3 days and 4 hours", and 5399 seconds are "1 hour". Less than a minute gives "0
    // minutes".
    const int64_t days = seconds / 86400;
    const int64_t hours = seconds % 86400 / 3600;
    auto count = [](int64_t n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); };
    if (days > 0)
        return count(days, "day") + (hours > 0 ? " and " + count(hours, "hour") : "");
    if (hours > 0)
        return count(hours, "hour");
    return count(seconds / 60, "minute");
}

// Adds exactly one finding, whatever the outcome. Without a key the signature is not looked at and
// the finding is a warning, so it alone does not make ClientWouldInstall false.
void CheckSignature(const std::string& listBytes, const std::string& publicKeys, std::vector<Finding>& findings)
{
    if (publicKeys.empty()) {
        findings.push_back(Warning("the signature is not checked, as by a client built without a key: give "
                                   "--public-key as the clients are built (UPDATE_PUBLIC_KEY)"));
        return;
    }
    switch (CheckListSignature(listBytes, publicKeys.c_str())) {
    case Refusal::None:
        findings.push_back(Fine("the list is signed with a key given"));
        return;
    case Refusal::KeyUnusable:
        findings.push_back(Error("--public-key holds a text that is no public key as UPDATE_PUBLIC_KEY takes it "
                                 "(base64 of an uncompressed P-256 point)"));
        return;
    case Refusal::Unsigned:
        findings.push_back(Error("the list is not signed: clients built with a key refuse it; publish with --sign-key"));
        return;
    case Refusal::SignatureNotLast:
        findings.push_back(Error("the list's Sig= line is not its last line: clients refuse it"));
        return;
    case Refusal::SignatureMalformed:
        findings.push_back(Error("the list's Sig= line is no signature (base64 of 64 bytes): clients refuse it"));
        return;
    // Takes in each refusal not named above, so a new Refusal value from CheckListSignature is
    // still reported as an error.
    default:
        findings.push_back(Error("the list is not signed with a key given, or has changed since it was signed: "
                                 "clients built with the given keys refuse it"));
    }
}

// Compares the reply's version with the one a machine without a record counts as having, then with
// the list's own Ver=. The two checks are independent, so a version that sorts too low can add a
// finding and the comparison with the list another.
void CheckVersion(const TreeList& list, const ListValues& values, bool keyed, bool olderAllowed,
                  std::vector<Finding>& findings)
{
    const std::string offered = list.version;
    // With olderAllowed the same finding is only a warning, so a caller that accepts such a
    // version does not get a failed check from it.
    if (!IsUpdateDue(CString(kUnrecordedVersion), CString(offered)))
        findings.push_back((olderAllowed ? Warning : Error)("the reply offers " + offered + ", which does not sort after " + kUnrecordedVersion +
                                 ": a machine without a record counts as having " + kUnrecordedVersion +
                                 ", and clients compare versions as text, byte by byte, so none takes it"));
    // Without a key a missing Ver= passes with no finding at all; with one it is an error. Either
    // way there is nothing left to compare.
    if (!values.version) {
        if (keyed)
            findings.push_back(Error("the list names no version (Ver=): clients built with a key refuse it"));
        return;
    }
    if (values.version->str() != offered) {
        const std::string text = "the list's version " + values.version->str() + " is not the version the reply "
                                 "offers, " + offered;
        findings.push_back(keyed ? Error(text + ": clients built with a key refuse it")
                                 : Warning(text + ": clients record " + values.version->str() +
                                           " and are offered the update again"));
        return;
    }
    findings.push_back(Fine("the list's version is " + offered + ", the one the reply offers"));
}

// Adds one finding: no expiry, a malformed one, a past one, one that is near, or one further off.
// The caller passes `now`, so the verdict and the span in the text refer to the same moment.
void CheckExpiry(const ListValues& values, bool keyed, int64_t now, std::vector<Finding>& findings)
{
    if (!values.expires) {
        findings.push_back(Fine("the list never expires (no Expires=)"));
        return;
    }
    // Must come before the parsing below, which dereferences ParseDecimal's result without a test
    // and relies on malformed values having been turned away here.
    if (CheckListExpiry(values.expires, now) == Refusal::ExpiryMalformed) {
        findings.push_back((keyed ? Error : Warning)("the list's Expires=" + values.expires->str() +
                                                     " is no number of seconds: clients built with a key refuse it"));
        return;
    }
    const uint64_t named = *ParseDecimal(values.expires->str());
    // The value is parsed as unsigned 64-bit and may exceed what int64_t holds. Capping it at
    // INT64_MAX keeps a huge expiry in the far future instead of letting it turn negative and look
    // long past.
    const int64_t end = named > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(named);
    const std::string refresh = "sign it anew: tavro-release-server --refresh ROOT --sign-key FILE";
    if (CheckListExpiry(values.expires, now) == Refusal::Expired) {
        findings.push_back((keyed ? Error : Warning)("the list expired on " + UtcTime(end) +
                                                     ": clients built with a key refuse it; " + refresh));
        return;
    }
    const std::string when = "the list expires on " + UtcTime(end) + ", in " + Span(end - now);
    // The limit itself does not warn: a list with exactly kExpiryWarningSeconds left is still
    // reported as fine.
    if (end - now < kExpiryWarningSeconds)
        findings.push_back(Warning(when + ": " + refresh));
    else
        findings.push_back(Fine(when));
}

// The bases of patches the tree holds: each file a list names, by its name
// and SHA-256, stored beside the first list that names it.
using BasesInTree = std::map<std::pair<std::string, crypto::Sha256Digest>, std::string>;

// Walks the lists of all the versions passed in, since a patch's base is usually a file of another
// version than the one being checked. Entries for which NamedFileOf gives nothing cannot serve as
// a base and are left out.
BasesInTree BasesOf(const std::string& root, const std::vector<TreeVersion>& versions)
{
    BasesInTree bases;
    for (const TreeVersion& version : versions)
        for (const ListEntry& entry : version.list.entries)
            if (const std::optional<NamedFile> file = NamedFileOf(entry))
                if (const auto key = std::make_pair(file->name, file->digest.sha256); !bases.count(key))
                    bases.emplace(key, StoredFileOf(root, entry.url));
    return bases;
}

// Each form the entry offers, as a client that takes it: in the tree with
// its size and SHA-256, and decoded by the client's decoder, against its
// base for a patch, into exactly the entry's file. A form that fails costs
// a client the form's bytes, then it fetches the file whole; so it is an
// error all the same, since the list promises it.
size_t CheckForms(const std::string& root, const TreeList& tree, const ::ReleaseList& list, const ListEntry& entry,
                  const std::string& key, const std::string& name, const FileDigest& file,
                  const BasesInTree& bases, std::vector<Finding>& findings)
{
    size_t good = 0;
    // An entry's forms are a run in the list's common forms vector: firstForm 4 with formCount 3
    // means forms 4, 5 and 6. With formCount 0 the loop does not run.
    for (uint32_t i = entry.firstForm; i < entry.firstForm + entry.formCount; ++i) {
        const OfferedForm& form = list.forms[i];
        const std::string what = form.base ? "the patch of " + key + " from " + Sha256Text(*form.base)
                                           : "the compressed form of " + key;
        const std::string path = PathInTree(root, tree.baseUrl, std::string(form.url));
        if (path.empty()) {
            findings.push_back(Error(what + " is " + std::string(form.url) + ", which is not in this tree (" +
                                     tree.baseUrl + "/...)"));
            continue;
        }
        const std::optional<std::string> bytes = ReadRegularFile(path);
        if (!bytes) {
            findings.push_back(Error(path + " (" + what + ") is missing or cannot be read: clients fetch it in "
                                     "vain, then the file whole"));
            continue;
        }
        // Compared before decoding, so that a damaged form is told apart from an intact one that
        // decodes into something else.
        if (DigestOfBytes(*bytes) != form.form) {
            findings.push_back(Error(path + " (" + what + ") is not the form whose size and SHA-256 the list "
                                     "names: clients refuse it and fetch the file whole"));
            continue;
        }
        std::optional<std::string> base;
        if (form.base) {
            // The base is looked up under the entry's own name, so a file with the right digest
            // but another name is not found.
            const auto found = bases.find({name, *form.base});
            const std::string basePath = found == bases.end() ? "" : found->second;
            base = basePath.empty() ? std::nullopt : ReadRegularFile(basePath);
            // The base is read and hashed again, because the map only says what a list claims of
            // it. Without a matching base the patch cannot be judged: that is a warning, yet the
            // form does not count as good, so the closing ok line for forms is withheld.
            if (!base || DigestOfBytes(*base).sha256 != *form.base) {
                findings.push_back(Warning(what + " is not checked: the tree holds no " + name + " of that SHA-256 "
                                           "that a list names"));
                continue;
            }
        }
        // A null base stands for a compressed form, which decodes by itself. The result is held
        // against the digest taken from the entry's file in the tree.
        const FormResult decoded = DecodedForm(*bytes, base ? &*base : nullptr, file);
        if (decoded != FormResult::Ok) {
            findings.push_back(Error(path + " (" + what + ") does not decode into the file the list names (" +
                                     FormResultName(decoded) + "): clients fetch the file whole after it"));
            continue;
        }
        ++good;
    }
    return good;
}

// Each entry as a client stages it: its URL, its name, its size and hash,
// and the file the tree holds at that URL.
void CheckFiles(const std::string& root, const TreeList& tree, const ::ReleaseList& list, const std::string& publicKeys,
                std::vector<Finding>& findings)
{
    // Every path that leaves the loop body early adds an error first, so matched falls short of
    // the number of entries only when an error says why.
    size_t matched = 0;
    size_t forms = 0;
    size_t goodForms = 0;
    // Reading every version's list is put off until an entry offers a form, and the result is then
    // kept for the remaining entries.
    std::optional<BasesInTree> bases;  // read once a patch is to be checked
    int previous = 0;
    std::map<std::string, std::string> byName;  // folded name, the first entry's key
    for (const ListEntry& entry : list.entries) {
        const std::string key = "f" + std::to_string(entry.number);
        // After f1, an entry f4 gives "no f2 to f3", while f3 gives just "no f2". As previous
        // starts at 0, a list beginning at f2 is reported as lacking f1.
        if (entry.number > previous + 1)
            findings.push_back(Warning("the list has no f" + std::to_string(previous + 1) +
                                       (entry.number > previous + 2 ? " to f" + std::to_string(entry.number - 1) : "") +
                                       ": clients pass over the numbers it lacks"));
        // Set before the checks that may skip the entry, so an entry turned down below is not also
        // reported as a number the list lacks.
        previous = entry.number;
        const std::string url(entry.url);
        if (url.size() > kLongestListValue) {
            findings.push_back(Error(key + " is longer than the " + std::to_string(kLongestListValue) +
                                     " bytes a client reads: clients stop there"));
            continue;
        }
        const std::string name = LocalFileName(CString(url.c_str())).str();
        const std::string why = WhyNotInstallable(name);
        if (!why.empty()) {
            findings.push_back(Error(key + " names the file \"" + name + "\", which " + why +
                                     ": clients stop there"));
            continue;
        }
        // emplace leaves an existing key alone, so a third entry of the same name is still
        // reported against the first. A repeated name is only a warning, and the entry goes on
        // through the checks below.
        const auto [first, isNew] = byName.emplace(FoldedName(name), key);
        if (!isNew)
            findings.push_back(Warning(key + " names " + name + " again, after " + first->second +
                                       ": clients install the one named last"));
        // The keys decide how strict this is: an entry without a size or hash is refused for
        // clients built with a key, and may go on without one.
        const CheckedEntry checked = CheckEntry(entry.values, publicKeys.c_str());
        if (checked.refusal == Refusal::EntryMalformed) {
            findings.push_back(Error(key + "'s size or SHA-256 is malformed: clients refuse the list"));
            continue;
        }
        if (checked.refusal == Refusal::EntryUnchecked) {
            findings.push_back(Error(key + " names no size or no SHA-256: clients built with a key refuse the list"));
            continue;
        }
        const std::string path = PathInTree(root, tree.baseUrl, url);
        if (path.empty()) {
            findings.push_back(Error(key + " is " + url + ", which is not in this tree (" + tree.baseUrl +
                                     "/...): it cannot be checked here"));
            continue;
        }
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            findings.push_back(Error(path + " (" + key + ") is missing: clients get 404 and install nothing"));
            continue;
        }
        // Taken once and used three times: for the size, for the SHA-256, and as the target that
        // the entry's forms must decode into.
        const std::optional<FileDigest> digest = DigestOfFile(CString(path));
        if (!digest) {
            findings.push_back(Error(path + " (" + key + ") cannot be read"));
            continue;
        }
        // Size and hash are each compared only when the entry names them. The size goes first
        // because its message, with both byte counts, tells more than a differing hash.
        if (checked.expected.size && digest->size != *checked.expected.size) {
            findings.push_back(Error(path + " (" + key + ") holds " + std::to_string(digest->size) +
                                     " bytes, the list names " + std::to_string(*checked.expected.size) +
                                     ": clients refuse it"));
            continue;
        }
        if (checked.expected.sha256 && digest->sha256 != *checked.expected.sha256) {
            findings.push_back(Error(path + " (" + key + ") is not the file whose SHA-256 the list names: clients "
                                     "refuse it"));
            continue;
        }
        ++matched;
        if (entry.formCount > 0) {
            if (!bases)
                bases = BasesOf(root, VersionsInTree(root));
            forms += entry.formCount;
            goodForms += CheckForms(root, tree, list, entry, key, name, *digest, *bases, findings);
        }
    }
    // Covers only the numbers after the last entry, as gaps before it were reported in the loop:
    // with MaxF=5 and f3 as the last entry, f4 and f5 are lacking. An empty list gets its own
    // warning below instead.
    if (list.fileCount && previous < *list.fileCount && !list.entries.empty())
        findings.push_back(Warning("the list counts " + std::to_string(*list.fileCount) + " files (MaxF) and names " +
                                   std::to_string(list.entries.size()) + ": clients pass over the numbers it lacks"));
    if (list.entries.empty())
        findings.push_back(Warning("the list names no files: clients install nothing and record the version"));
    else if (matched == list.entries.size())
        findings.push_back(Fine(std::to_string(matched) + (matched == 1 ? " file is" : " files are") +
                                " in the tree, each as its entry names it"));
    // Said only when each form offered was decoded. Otherwise CheckForms has already added a
    // finding for each one that was not, or the forms belong to no failed check.
    if (forms > 0 && goodForms == forms)
        findings.push_back(Fine(std::to_string(forms) + (forms == 1 ? " smaller form is" : " smaller forms are") +
                                " in the tree, each decoding into its file"));
}

// Each bundle the list offers, as a client checks it: the tree's file at
// its URL with its size and hash, and each part with its own. A bundle that
// fails costs clients a transfer in vain before they fetch its files one by
// one, so it is an error, as a form's is.
void CheckBundles(const std::string& root, const TreeList& tree, const ::ReleaseList& list,
                  std::vector<Finding>& findings)
{
    size_t good = 0;
    for (const ListedBundle& bundle : list.bundles) {
        const std::string what = "the bundle b" + std::to_string(bundle.number);
        const std::string path = PathInTree(root, tree.baseUrl, bundle.url);
        // A URL outside the tree and an unreadable file both end up as nullopt, so they share one
        // finding with a bundle of the wrong digest.
        const std::optional<std::string> bytes = path.empty() ? std::nullopt : ReadRegularFile(path);
        if (!bytes || DigestOfBytes(*bytes) != bundle.digest) {
            findings.push_back(Error(what + " at " + bundle.url + " is missing from the tree or is not the bundle "
                                     "whose size and SHA-256 the list names: clients fetch it in vain, then its files "
                                     "one by one"));
            continue;
        }
        BundleParts parts(bundle);
        std::vector<BundleParts::Piece> pieces;
        // The whole bundle goes in with a single call. The pieces it yields are not used here;
        // only whether each part matched counts.
        parts.Take(bytes->data(), bytes->size(), pieces);
        size_t matched = 0;
        for (size_t i = 0; i < bundle.parts.size(); ++i)
            matched += parts.Matched(i) ? 1 : 0;
        // With 3 of 5 parts matching, the finding speaks of 2 parts. A bundle can match its own
        // digest and still fail here, when the list describes its parts differently.
        if (matched != bundle.parts.size()) {
            findings.push_back(Error(what + " holds " + std::to_string(bundle.parts.size() - matched) +
                                     " parts that are not the forms the list names: clients fetch those files one "
                                     "by one"));
            continue;
        }
        ++good;
    }
    // A list without bundles gets no line at all, since good is then 0.
    if (good > 0 && good == list.bundles.size())
        findings.push_back(Fine(std::to_string(good) + (good == 1 ? " bundle is" : " bundles are") +
                                " in the tree, each part as the list names it"));
}

}  // namespace

// The text stays "?" when gmtime_r cannot express the time, as for an expiry so distant that its
// year does not fit in an int. Zero gives "1970-01-01 00:00:00 UTC".
std::string UtcTime(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[32] = "?";
    if (::gmtime_r(&time, &utc) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// The default branch serves errors and also ensures that each path returns a text.
std::string FindingLine(const Finding& finding)
{
    switch (finding.kind) {
    case Finding::Kind::Fine:
        return "ok: " + finding.text;
    case Finding::Kind::Warning:
        return "warning: " + finding.text;
    default:
        return "error: " + finding.text;
    }
}

// Warnings do not count against the tree, and an empty vector gives true, so the answer means
// something only after a check has filled the findings.
bool ClientWouldInstall(const std::vector<Finding>& findings)
{
    for (const Finding& finding : findings)
        if (finding.kind == Finding::Kind::Error)
            return false;
    return true;
}

// Splits the URL at the last "/update/": BASE/update/1.2/list.ini gives the base URL BASE and the
// path ROOT/update/1.2/list.ini. Taking the last one lets the base address contain such a segment
// itself.
TreeList ListOfOffer(const std::string& root, const std::string& version, const std::string& listUrl)
{
    const size_t update = listUrl.rfind(kUpdateDirectory);
    TreeList list{version, listUrl, update == std::string::npos ? "" : listUrl.substr(0, update), ""};
    // The order matters: PathInTree runs, and listPath is set, only when a base URL was found.
    if (update == std::string::npos || (list.listPath = PathInTree(root, list.baseUrl, listUrl)).empty())
        throw std::runtime_error("the list's URL " + listUrl + " names no file of a tree: it lies in /update/ "
                                 "below the tree's address");
    return list;
}

// Reads the reply from disk and throws std::runtime_error for whatever keeps a client from getting
// a version and a list URL out of it. CheckTree turns that exception into its only finding.
TreeList OfferedList(const std::string& root)
{
    const fs::path reply = fs::path(root) / "index.asp";
    std::string why;
    const std::optional<std::string> bytes = ReadTreeFile(reply, kMaxListBytes, why);
    if (!bytes)
        throw std::runtime_error(reply.string() + ", the version reply, " + why);
    if (*bytes == "Error" || bytes->empty())
        throw std::runtime_error(reply.string() + " is \"" + *bytes + "\", which clients take for a failed request");
    const VersionOffer offer = ParseVersionReply(CString(*bytes));
    if (offer.version.IsEmpty() || offer.listUrl.IsEmpty())
        throw std::runtime_error(reply.string() + " offers no version and list URL: clients read the version "
                                 "between its first and second '#', the list's URL between the second and third");
    return ListOfOffer(root, offer.version.str(), offer.listUrl.str());
}

// The refusal is tested before the percentage. Both a refusal and a percentage are taken to mean
// that a Rollout= value exists, which is why `rollout` is dereferenced without a test of its own.
std::string ShareText(const std::optional<CString>& rollout)
{
    const RolloutShare share = ReadRolloutShare(rollout);
    if (share.refusal != Refusal::None)
        return "its Rollout=" + rollout->str() + " is no share of installs from 0 to 100, so clients refuse it";
    if (!share.percent)
        return "offered to every install (no Rollout=)";
    if (*share.percent == 0)
        return "offered to no install (Rollout=0): halted";
    return "offered to " + std::to_string(*share.percent) + " % of installs (Rollout=" + rollout->str() + ")";
}

// Works on the list's bytes rather than on its file, so a caller can pass a list however it got
// it; tree.listPath serves only the message here.
std::vector<Finding> CheckList(const std::string& root, const TreeList& tree, const std::string& listBytes,
                               const std::string& publicKeys, int64_t now, bool olderAllowed)
{
    std::vector<Finding> findings;
    const ::ReleaseList list = ReadReleaseList(listBytes);
    // Without MaxF the remaining checks would judge a text that clients do not treat as a list, so
    // this error stands alone.
    if (!list.fileCount) {
        findings.push_back(Error(tree.listPath + " has no MaxF in section Version: clients take it for no update list"));
        return findings;
    }
    const bool keyed = !publicKeys.empty();
    CheckSignature(listBytes, publicKeys, findings);
    CheckVersion(tree, list.values, keyed, olderAllowed, findings);
    CheckExpiry(list.values, keyed, now, findings);
    const std::string share = "the release is " + ShareText(list.rollout);
    // A halted release, Rollout=0, is well formed and so counts as fine; only a share that clients
    // refuse is an error.
    findings.push_back(ReadRolloutShare(list.rollout).refusal == Refusal::None ? Fine(share) : Error(share));
    CheckFiles(root, tree, list, publicKeys, findings);
    CheckBundles(root, tree, list, findings);
    return findings;
}

// Stops at the first step that leaves nothing further to check: a reply that cannot be used gives
// a single error, and a list that cannot be read gives the ok line for the reply and one error.
std::vector<Finding> CheckTree(const std::string& root, const std::string& publicKeys, int64_t now)
{
    TreeList tree;
    try {
        tree = OfferedList(root);
    } catch (const std::runtime_error& error) {
        return {Error(error.what())};
    }
    std::vector<Finding> findings = {Fine(root + "/index.asp offers " + tree.version + ": " + tree.listUrl)};
    std::string why;
    const std::optional<std::string> bytes = ReadTreeFile(tree.listPath, kMaxListBytes, why);
    if (!bytes) {
        findings.push_back(Error(tree.listPath + ", the list the reply names, " + why + ": clients install nothing"));
        return findings;
    }
    const std::vector<Finding> ofList = CheckList(root, tree, *bytes, publicKeys, now);
    findings.insert(findings.end(), ofList.begin(), ofList.end());
    return findings;
}

}  // namespace release_server
