// The plan of a download: from a verified list and the files installed,
// which entries are in place, which come in which form, and which lists
// are refused before anything is fetched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Crypto.h"
#include "DownloadPlan.h"
#include "TempDir.h"

namespace {

using testsupport::WriteFile;

// Gives size and hash together, the pair a list entry is compared with, so expected values are
// computed from the test's own bytes and not typed in.
FileDigest digestOf(const std::string& bytes)
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return {bytes.size(), hash.Finish().value()};
}

std::string hashOf(const std::string& bytes) { return Sha256Text(digestOf(bytes).sha256); }

// One entry's keys: its file with size and hash (none when `bytes` is
// null), and the forms named.
struct Entry {
    // The strings are held by pointer so that null can mean the keys are absent, which an empty
    // string could not say; they must outlive the entry, as the file-level constants below do.
    std::string name;
    const std::string* bytes = nullptr;
    bool compressed = false;
    const std::string* patchBase = nullptr;
};

// Writes entries under numbers from 1, so the second of two entries becomes f2, with s2 and h2
// beside it. The order given is the order planned, which matters when a name comes twice.
std::string listOf(const std::vector<Entry>& entries)
{
    std::string list = "[Version]\r\nMaxF=" + std::to_string(entries.size()) + "\r\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const std::string n = std::to_string(i + 1);
        list += "f" + n + "=http://127.0.0.1/files/" + entry.name + "\r\n";
        if (entry.bytes != nullptr)
            list += "s" + n + "=" + std::to_string(entry.bytes->size()) + "\r\nh" + n + "=" + hashOf(*entry.bytes) +
                    "\r\n";
        // Nothing is fetched here, so a form needs only a plausible size and hash: 10 bytes, well
        // under the 3000 of the file itself. The patch below has the same size, so a row offering
        // both also shows that the patch wins a tie.
        if (entry.compressed)
            list += "z" + n + "=http://127.0.0.1/z/" + entry.name + "\r\nzs" + n + "=10\r\nzh" + n + "=" +
                    hashOf("z") + "\r\n";
        if (entry.patchBase != nullptr) {
            // The base's hash is part of all three key names, which ties a patch's URL, size and
            // hash to the one installed file it applies to.
            const std::string base = hashOf(*entry.patchBase);
            list += "p" + n + "." + base + "=http://127.0.0.1/p/" + entry.name + "\r\nps" + n + "." + base +
                    "=10\r\nph" + n + "." + base + "=" + hashOf("p") + "\r\n";
        }
    }
    return list + "Ver=2.0.1.0\r\n";
}

// Keeps the list beside the plan made from it, so that it lives as long as the planned entries,
// whose `form` is a pointer.
struct Planned {
    ReleaseList list;
    DownloadPlan plan;
};

Planned planOf(const std::string& listText, InstalledFiles& installed)
{
    Planned planned{ReadReleaseList(listText), {}};
    // Runs parallel to the list's entries: the expected file at an index belongs to the entry at
    // that index, so none may be skipped.
    std::vector<ExpectedFile> expected;
    for (const ListEntry& entry : planned.list.entries)
        expected.push_back(CheckEntry(entry.values, "").expected);
    planned.plan = PlanDownload(planned.list, expected, installed);
    return planned;
}

// How the plan has an entry reach the staging directory.
std::string wayOf(const PlannedEntry& entry)
{
    // Asked first, since an entry in place is not fetched whatever forms it has. After that a null
    // form means the plain file, and a form with a base is a patch.
    if (entry.inPlace)
        return "in place";
    if (entry.form == nullptr)
        return "file";
    return entry.form->base ? "patch" : "compressed";
}

// Old and new have the same length, so only their hashes tell them apart; the third differs in
// size already.
const std::string kOld(3000, 'o');
const std::string kNew(3000, 'n');
const std::string kOther(1000, 'x');

TEST(DownloadPlan, EachEntryIsInPlaceOrComesInTheSmallestFormItsInstalledFileAllows)
{
    // In the row with the earlier entry's bytes different, the second entry matches the installed
    // file and even has a patch from it. The first entry is fetched under the same name, so
    // neither holds any longer, and the second comes compressed.
    struct Row {
        const char* what;
        const std::string* installed;  // a.dll's bytes; null: none
        std::vector<Entry> entries;
        std::vector<std::string> ways;
    } rows[] = {
        {"the listed bytes in place", &kNew, {{"a.dll", &kNew}}, {"in place"}},
        {"another size installed", &kOther, {{"a.dll", &kNew}}, {"file"}},
        {"the same size, other bytes", &kOld, {{"a.dll", &kNew}}, {"file"}},
        {"nothing installed", nullptr, {{"a.dll", &kNew}}, {"file"}},
        {"an entry without size and hash, its file there", &kNew, {{"a.dll", nullptr}}, {"file"}},
        {"a patch from the installed file", &kOld, {{"a.dll", &kNew, true, &kOld}}, {"patch"}},
        {"a patch from another base", &kOther, {{"a.dll", &kNew, true, &kOld}}, {"compressed"}},
        {"the compressed file, the listed bytes in place", &kNew, {{"a.dll", &kNew, true}}, {"in place"}},
        {"a name twice, both in place", &kNew, {{"a.dll", &kNew}, {"a.dll", &kNew}}, {"in place", "in place"}},
        {"a name twice, the later other bytes", &kNew, {{"a.dll", &kNew}, {"a.dll", &kOld}}, {"in place", "file"}},
        // The later entry's bytes are installed: fetched over the earlier.
        {"a name twice, the earlier other bytes", &kNew, {{"a.dll", &kOld}, {"a.dll", &kNew, true, &kNew}},
         {"file", "compressed"}},
        {"another name beside", &kNew, {{"a.dll", &kNew}, {"b.exe", &kNew}}, {"in place", "file"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new directory and a new `InstalledFiles` for each row, so that no file or remembered
        // digest carries over from the row before.
        testsupport::TempDir install;
        if (row.installed != nullptr)
            WriteFile(install / "a.dll", *row.installed);
        InstalledFiles installed(install.path().string().c_str());
        const Planned planned = planOf(listOf(row.entries), installed);
        ASSERT_FALSE(planned.plan.refusal);
        std::vector<std::string> ways;
        for (const PlannedEntry& entry : planned.plan.entries)
            ways.push_back(wayOf(entry));
        EXPECT_EQ(ways, row.ways);
    }
}

TEST(DownloadPlan, AListNamingOneFileManyTimesHashesItOnce)
{
    testsupport::TempDir install;
    WriteFile(install / "a.dll", kNew);
    InstalledFiles installed(install.path().string().c_str());
    // Asked before planning so that the digest of the new bytes is the one remembered. The
    // overwrite below keeps the size at 3000, so a second hash would turn the entries from in
    // place to fetched.
    const std::optional<FileDigest> first = installed.Digest("a.dll");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, digestOf(kNew));
    // A second hash would see these bytes; the run's first answer stands.
    WriteFile(install / "a.dll", kOld);
    const Planned planned = planOf(listOf({{"a.dll", &kNew}, {"a.dll", &kNew}, {"a.dll", &kNew}}), installed);
    // Without this an empty plan would pass the loop below.
    ASSERT_EQ(planned.plan.entries.size(), 3u);
    for (const PlannedEntry& entry : planned.plan.entries)
        EXPECT_TRUE(entry.inPlace);
    EXPECT_FALSE(installed.Digest("b.exe"));
}

TEST(DownloadPlan, AnEntryTheRunMustNotRequestRefusesTheListBeforeAnyFetch)
{
    // 273 characters: 17 up to the first slash after the host, 250 of filler and 6 for the name.
    const std::string longUrl = "http://127.0.0.1/" + std::string(250, 'u') + "/a.dll";
    struct Row {
        const char* what;
        std::string f2;
        PlanRefusal::Why why;
        // The name the refusal reports: empty for the long URL although it ends in a.dll, and for
        // the URL with nothing after its last slash.
        std::string name;
    } rows[] = {
        {"a URL longer than a read gives", longUrl, PlanRefusal::Why::UrlTooLong, ""},
        {"a URL ending with a slash", "http://127.0.0.1/files/", PlanRefusal::Why::NotInstallable, ""},
        {"a device name", "http://127.0.0.1/files/NUL.dll", PlanRefusal::Why::NotInstallable, "NUL.dll"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir install;
        InstalledFiles installed(install.path().string().c_str());
        const Planned planned = planOf(
            "[Version]\r\nMaxF=3\r\nf1=http://127.0.0.1/a.dll\r\nf2=" + row.f2 + "\r\nf3=http://127.0.0.1/c.dll\r\n",
            installed);
        ASSERT_TRUE(planned.plan.refusal);
        // Counted from 1, as in the list's keys, so 2 means f2.
        EXPECT_EQ(planned.plan.refusal->number, 2);
        EXPECT_EQ(planned.plan.refusal->why, row.why);
        EXPECT_EQ(planned.plan.refusal->name.str(), row.name);
        // Planning stops at the refused entry: a.dll before it is planned, c.dll after it is not.
        ASSERT_EQ(planned.plan.entries.size(), 1u);
        EXPECT_EQ(planned.plan.entries[0].name.str(), "a.dll");
    }
}

}  // namespace
