#include "TamperTable.h"

#include <ctime>
#include <optional>
#include <stdexcept>

#include "MadeForms.h"
#include "LoopbackEndpoint.h"
#include "update_list/UpdateList.h"

namespace tamper {
namespace {

using httpfixture::Reply;

constexpr int64_t kHour = 3600;

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// The list of `files` at /files/<prefix><name>, as the release server
// writes it.
std::string listText(const Setting& setting, const std::vector<File>& files, std::optional<std::string> version,
                     std::optional<int64_t> expires, const std::string& prefix = "")
{
    update_list::UpdateList list{{}, std::move(version), expires};
    for (const File& file : files)
        list.files.push_back(update_list::DescribedFile(setting.server.Url("/files/" + prefix + file.name), file.bytes));
    return update_list::ListText(list);
}

std::string goodList(const Setting& setting)
{
    return listText(setting, setting.release, std::string(kOfferedVersion), now() + kHour);
}

std::string signedGoodList(const Setting& setting)
{
    return update_list::SignedListText(goodList(setting), setting.publisher);
}

// Offers the release with `list` and serves `files` under /files/<prefix>.
void publish(const Setting& setting, const std::string& list, const std::vector<File>& files,
             const std::string& prefix = "")
{
    setting.server.Route(testsupport::kEndpointPath,
                         Reply::Body(update_list::VersionReply(kOfferedVersion, setting.server.Url("/list.ini"))));
    setting.server.Route("/list.ini", Reply::Body(list));
    for (const File& file : files)
        setting.server.Route("/files/" + prefix + file.name, Reply::Body(file.bytes));
}

void publishGoodFiles(const Setting& setting, const std::string& list) { publish(setting, list, setting.release); }

// The good release with its first file's bytes changed by `change`.
std::function<void(const Setting&)> withFirstFile(std::function<void(std::string&)> change)
{
    return [change](const Setting& setting) {
        std::vector<File> files = setting.release;
        change(files[0].bytes);
        publish(setting, signedGoodList(setting), files);
    };
}

// The good release with its first file of kLargeFileBytes, signed as it
// is, then served with `change` made to it.
std::function<void(const Setting&)> withLargeFirstFile(std::function<void(std::string&)> change)
{
    return [change](const Setting& setting) {
        std::vector<File> files = setting.release;
        files[0].bytes.assign(kLargeFileBytes, '\0');
        for (size_t i = 0; i < files[0].bytes.size(); ++i)
            files[0].bytes[i] = static_cast<char>(i * 7 % 251);
        const std::string list = listText(setting, files, std::string(kOfferedVersion), now() + kHour);
        change(files[0].bytes);
        publish(setting, update_list::SignedListText(list, setting.publisher), files);
    };
}

// `text` with the value of its line "<key>=..." replaced.
std::string withValue(std::string text, const std::string& key, const std::string& value)
{
    const size_t line = text.find("\r\n" + key + "=");
    if (line == std::string::npos)
        throw std::logic_error("no line " + key);
    const size_t start = line + 2 + key.size() + 1;
    return text.replace(start, text.find("\r\n", start) - start, value);
}

std::string valueOf(const std::string& text, const std::string& key)
{
    const size_t start = text.find("\r\n" + key + "=") + 2 + key.size() + 1;
    return text.substr(start, text.find("\r\n", start) - start);
}

// The signed good list with one signed value edited after signing.
std::function<void(const Setting&)> withSignedValue(const std::string& key,
                                                    std::function<std::string(const Setting&, const std::string&)> edit)
{
    return [key, edit](const Setting& setting) {
        const std::string list = signedGoodList(setting);
        publishGoodFiles(setting, withValue(list, key, edit(setting, valueOf(list, key))));
    };
}

// `text` without its line "<key>=...".
std::string withoutLine(std::string text, const std::string& key)
{
    const size_t line = text.find("\r\n" + key + "=");
    if (line == std::string::npos)
        throw std::logic_error("no line " + key);
    return text.erase(line + 2, text.find("\r\n", line + 2) + 2 - (line + 2));
}

// Another list with the same files, edited before it was signed: a list
// the publisher signed, which breaks a rule of its own.
std::function<void(const Setting&)> signedAfter(std::function<std::string(const Setting&)> list)
{
    return [list](const Setting& setting) {
        publishGoodFiles(setting, update_list::SignedListText(list(setting), setting.publisher));
    };
}

// Entries 1 and 2 swapped: every "f1", "s1", "h1" becomes "f2", "s2", "h2"
// and the other way round, so each file keeps its size and hash.
std::string withEntriesSwapped(std::string text)
{
    for (const char* key : {"f", "s", "h"}) {
        const std::string one = std::string("\r\n") + key + "1=";
        const std::string two = std::string("\r\n") + key + "2=";
        const size_t first = text.find(one);
        const size_t second = text.find(two);
        text.replace(second, two.size(), one);
        text.replace(first, one.size(), two);
    }
    return text;
}

// Another release the publisher signed: its own files, under its own path.
std::function<void(const Setting&)> otherSignedRelease(const std::string& version)
{
    return [version](const Setting& setting) {
        const std::vector<File> files = {{"a.dll", "a.dll of " + version}, setting.release.back()};
        const std::string prefix = version + "/";
        const std::string list = listText(setting, files, version, std::nullopt, prefix);
        publish(setting, update_list::SignedListText(list, setting.publisher), files, prefix);
    };
}

// The good list offering its first file compressed too, at
// /files/<name>.zst, signed, then with `edit` made to it.
std::function<void(const Setting&)> withFirstFileCompressed(
    std::function<std::string(const Setting&, const std::string&)> edit)
{
    return [edit](const Setting& setting) {
        const File& first = setting.release[0];
        const std::string form = made_forms::Make(first.bytes, {});
        const std::string formPath = "/files/" + first.name + ".zst";
        update_list::UpdateList list{{}, std::string(kOfferedVersion), now() + kHour};
        for (const File& file : setting.release)
            list.files.push_back(update_list::DescribedFile(setting.server.Url("/files/" + file.name), file.bytes));
        const update_list::ListedFile described = update_list::DescribedFile("", form);
        list.files[0].forms.push_back({setting.server.Url(formPath), *described.size, *described.sha256, ""});
        publishGoodFiles(setting, edit(setting, update_list::SignedListText(update_list::ListText(list), setting.publisher)));
        setting.server.Route(formPath, Reply::Body(form));
    };
}

}  // namespace

std::vector<Row> Rows()
{
    const Outcome installs = Outcome::Installs;
    const Outcome refused = Outcome::Refused;
    return {
        {"a good signed release installs", [](const Setting& s) { publishGoodFiles(s, signedGoodList(s)); }, installs,
         installs},
        {"a good signed release offering a file compressed",
         withFirstFileCompressed([](const Setting&, const std::string& list) { return list; }), installs, installs},
        {"a signed form's hash edited",
         withFirstFileCompressed([](const Setting&, const std::string& list) {
             return withValue(list, "zh1", update_list::DescribedFile("", "another file").sha256.value());
         }),
         refused, installs},
        {"a signed form's URL edited to another file",
         withFirstFileCompressed([](const Setting& s, const std::string& list) {
             s.server.Route("/files/other.zst", Reply::Body("another file"));
             return withValue(list, "z1", s.server.Url("/files/other.zst"));
         }),
         refused, installs},
        {"a form added after signing",
         [](const Setting& s) {
             std::string list = signedGoodList(s);
             const std::string form = "z1=" + s.server.Url("/files/a.zst") + "\r\nzs1=12\r\nzh1=" +
                                      update_list::DescribedFile("", "another file").sha256.value() + "\r\n";
             s.server.Route("/files/a.zst", Reply::Body("another file"));
             publishGoodFiles(s, list.insert(list.find("\r\nVer=") + 2, form));
         },
         refused, installs},
        {"a byte flipped in a file", withFirstFile([](std::string& bytes) { bytes[bytes.size() / 2] ^= 0x01; }), refused,
         refused},
        {"a large file as signed", withLargeFirstFile([](std::string&) {}), installs, installs},
        {"a byte flipped near the end of a large file",
         withLargeFirstFile([](std::string& bytes) { bytes[bytes.size() - 2] ^= 0x01; }), refused, refused},
        {"a file one byte longer", withFirstFile([](std::string& bytes) { bytes += 'x'; }), refused, refused},
        {"a file one byte shorter", withFirstFile([](std::string& bytes) { bytes.pop_back(); }), refused, refused},
        {"the signed file count edited", withSignedValue("MaxF", [](const Setting&, const std::string&) { return "3"; }),
         refused, installs},
        {"a signed URL edited to another file",
         withSignedValue("f1",
                         [](const Setting& s, const std::string&) {
                             s.server.Route("/files/other/" + s.release[0].name, Reply::Body("another file"));
                             return s.server.Url("/files/other/" + s.release[0].name);
                         }),
         refused, refused},
        {"a signed size edited",
         withSignedValue("s1", [](const Setting&, const std::string& size) { return std::to_string(std::stoull(size) + 1); }),
         refused, refused},
        {"a signed hash edited",
         withSignedValue("h1",
                         [](const Setting&, const std::string&) {
                             return update_list::DescribedFile("", "another file").sha256.value();
                         }),
         refused, refused},
        {"the signed version edited", withSignedValue("Ver", [](const Setting&, const std::string&) { return "2.0.1.1"; }),
         refused, installs},
        {"the signed expiry put off",
         withSignedValue("Expires",
                         [](const Setting&, const std::string& expires) { return std::to_string(std::stoll(expires) + kHour); }),
         refused, installs},
        {"the signature line removed",
         [](const Setting& s) { publishGoodFiles(s, goodList(s)); }, refused, installs},
        {"a list signed by another key",
         [](const Setting& s) { publishGoodFiles(s, update_list::SignedListText(goodList(s), s.stranger)); }, refused,
         installs},
        {"entries reordered after signing",
         [](const Setting& s) { publishGoodFiles(s, withEntriesSwapped(signedGoodList(s))); }, refused, installs},
        {"an older signed list replayed", otherSignedRelease("2.0.0.3"), refused, installs},
        {"a signed list of another release offered as this one", otherSignedRelease("2.0.2.0"), refused, installs},
        {"an expired signed list",
         signedAfter([](const Setting& s) {
             return listText(s, s.release, std::string(kOfferedVersion), now() - 60);
         }),
         refused, installs},
        {"a signed entry without a size", signedAfter([](const Setting& s) { return withoutLine(goodList(s), "s2"); }),
         refused, installs},
        {"a signed entry without a hash", signedAfter([](const Setting& s) { return withoutLine(goodList(s), "h1"); }),
         refused, installs},
        {"a signed list without a version",
         signedAfter([](const Setting& s) { return listText(s, s.release, std::nullopt, now() + kHour); }), refused,
         installs},
        {"a signed version no greater than the installed one",
         signedAfter([](const Setting& s) {
             return listText(s, s.release, std::string(kInstalledVersion), now() + kHour);
         }),
         refused, installs},
        {"a signed halt (Rollout=0) widened after signing",
         [](const Setting& s) {
             std::string halted = goodList(s);
             halted.insert(halted.find("\r\nExpires=") + 2, "Rollout=0\r\n");
             publishGoodFiles(s, withValue(update_list::SignedListText(halted, s.publisher), "Rollout", "100"));
         },
         refused, installs},
        {"a signed version other than the offered one",
         signedAfter([](const Setting& s) { return listText(s, s.release, std::string("2.0.1.1"), now() + kHour); }),
         refused, installs},
    };
}

}  // namespace tamper
