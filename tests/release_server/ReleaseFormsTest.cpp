// The smaller forms the publisher writes beside each file of a tree: the
// file compressed when that saves a tenth, and a patch from each of the
// last versions that held the file with other bytes, when it is less than
// half of the file; each decoding, by the clients' own decoder, into the
// file. Real files, real libzstd, the tree as --write-tree leaves it.
#include "FileForms.h"
#include "FormMaking.h"
#include "MadeForms.h"
#include "Release.h"
#include "ReleaseList.h"
#include "ReleaseTree.h"
#include "TempDir.h"
#include "update_list/UpdateList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace release_server;
using ClientList = ::ReleaseList;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char kBase[] = "http://update.example";

std::string HexOf(const std::string& bytes) { return *update_list::DescribedFile("", bytes).sha256; }

// The directory of the tree that stores files whose SHA-256 is `sha256`.
std::string ContentPrefix(const std::string& sha256)
{
    return fs::path(ContentFilePath(sha256, "x").substr(1)).parent_path().string();
}

// Text that compresses to a fraction of itself, different for each seed.
std::string Compressible(size_t size, uint32_t seed)
{
    std::string text;
    for (uint32_t line = 0; text.size() < size; ++line)
        text += "line " + std::to_string(line * seed % 977) + " of the player's resources\n";
    text.resize(size);
    return text;
}

// The base file with its `version`th edit: each version of a program
// differs from the one before in a few places.
std::string Edition(int version)
{
    std::string file = made_forms::OldFile();
    for (int v = 1; v <= version; ++v)
        file.replace(static_cast<size_t>(v) * 90 * 1024, 64, made_forms::Noise(64, 100 + v));
    return file;
}

ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

class ReleaseForms : public ::testing::Test {
protected:
    // `files` as the release of `version`, written into the site.
    void Publish(const std::string& version, const std::map<std::string, std::string>& files,
                 unsigned patchVersions = kDefaultPatchVersions)
    {
        fs::remove_all(release_.path());
        fs::create_directories(release_.path());
        for (const auto& [name, bytes] : files)
            WriteFile(release_ / name, bytes);
        WriteReleaseTree(LoadRelease(release_.path().string(), version, kBase), site_, {}, {}, patchVersions);
    }

    ClientList ListOf(const std::string& version) const
    {
        return ReadReleaseList(ReadFile(InSite("update/" + version + "/list.ini")));
    }

    // The file of the site at a list's URL.
    std::string InSite(const std::string& path) const { return (fs::path(site_) / path).string(); }
    std::string AtUrl(std::string_view url) const
    {
        return InSite(std::string(url.substr(std::string(kBase).size() + 1)));
    }

    // The SHA-256 of each base the entry offers a patch from.
    static std::set<std::string> PatchBases(const ClientList& list, const ListEntry& entry)
    {
        std::set<std::string> bases;
        for (uint32_t i = entry.firstForm; i < entry.firstForm + entry.formCount; ++i)
            if (list.forms[i].base)
                bases.insert(update_list::HexOf(*list.forms[i].base));
        return bases;
    }

    // The entry of `name` in `list`.
    static const ListEntry& EntryOf(const ClientList& list, const std::string& name)
    {
        for (const ListEntry& entry : list.entries)
            if (entry.url.size() > name.size() && entry.url.substr(entry.url.size() - name.size() - 1) == "/" + name)
                return entry;
        throw std::logic_error("no entry " + name);
    }

    // The form's file as a client receives it, decoded by the clients' own
    // functions into a file, which is returned.
    std::string Decoded(const OfferedForm& form, const FileDigest& file, const std::string& basePath = "")
    {
        const std::string formPath = AtUrl(form.url);
        const fs::path output = scratch_ / ("decoded-" + std::to_string(decoded_++));
        EXPECT_EQ(ReadFile(formPath).size(), form.form.size);
        EXPECT_EQ(update_list::DescribedFile("", ReadFile(formPath)).sha256, update_list::HexOf(form.form.sha256));
        const FormResult result = form.base ? ApplyPatch(CString(formPath), CString(basePath), file, CString(output.string()))
                                            : DecompressFile(CString(formPath), file, CString(output.string()));
        EXPECT_EQ(result, FormResult::Ok) << FormResultName(result);
        return result == FormResult::Ok ? ReadFile(output) : "";
    }

    TempDir scratch_;
    TempDir release_;
    std::string site_ = scratch_ / "site";
    int decoded_ = 0;
};

TEST(FormRules, AFormIsOfferedOnlyWhenItSavesEnough)
{
    struct Case {
        uint64_t form;
        uint64_t file;
        bool compressed;  // saves at least a tenth
        bool patch;       // less than half
    };
    const Case cases[] = {
        {900, 1000, true, false}, {901, 1000, false, false}, {499, 1000, true, true},
        {500, 1000, true, false}, {1001, 1000, false, false}, {0, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompressedWorthOffering(c.form, c.file), c.compressed) << c.form << " of " << c.file;
        EXPECT_EQ(PatchWorthOffering(c.form, c.file), c.patch) << c.form << " of " << c.file;
    }
    // The window of a patch covers both files, up to the clients' limit.
    EXPECT_EQ(PatchWindowLog(1000, 1), 10u);
    EXPECT_EQ(PatchWindowLog(1 << 20, 5), 21u);
    EXPECT_EQ(PatchWindowLog(5, (1u << 20) - 1), 20u);
    EXPECT_EQ(PatchWindowLog(uint64_t{3} << 30, 1), kFormWindowLogMax);
}

TEST_F(ReleaseForms, TheFileCompressedLiesBesideItWhenThatSavesATenth)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool offered;
    };
    const Case cases[] = {
        {"text.dat", Compressible(200000, 3), true},
        {"noise.dat", made_forms::Noise(200000, 4), false},
        {"tiny.dat", "tiny", false},
        {"empty.dat", "", false},
    };
    std::map<std::string, std::string> files;
    for (const Case& c : cases)
        files[c.name] = c.bytes;
    Publish("2.0.1.0", files);

    const ClientList list = ListOf("2.0.1.0");
    for (const Case& c : cases) {
        const ListEntry& entry = EntryOf(list, c.name);
        const OfferedForm* form = list.CompressedForm(entry);
        const std::string beside = ContentPrefix(HexOf(c.bytes)) + "/" + c.name + ".zst";
        EXPECT_EQ(form != nullptr, c.offered) << c.name;
        EXPECT_EQ(fs::exists(InSite(beside)), c.offered) << c.name;
        EXPECT_TRUE(PatchBases(list, entry).empty()) << c.name << ": no earlier version";
        if (form == nullptr)
            continue;
        EXPECT_EQ(std::string(form->url), std::string(kBase) + "/" + beside);
        EXPECT_LE(form->form.size * 10, c.bytes.size() * 9) << c.name;
        EXPECT_EQ(Decoded(*form, made_forms::DigestOf(c.bytes)), c.bytes) << c.name;
    }
}

TEST_F(ReleaseForms, PatchesComeFromTheLastVersionsAndTurnTheirFileIntoThisOne)
{
    for (int v = 1; v <= 5; ++v)
        Publish("2.0." + std::to_string(v) + ".0", {{"player.dll", Edition(v)}, {"other.dll", made_forms::Noise(60000, v)}},
                3);

    const ClientList list = ListOf("2.0.5.0");
    const ListEntry& player = EntryOf(list, "player.dll");
    // From 2.0.4.0, 2.0.3.0 and 2.0.2.0, not from 2.0.1.0.
    EXPECT_EQ(PatchBases(list, player), (std::set<std::string>{HexOf(Edition(4)), HexOf(Edition(3)), HexOf(Edition(2))}));
    for (int v = 2; v <= 4; ++v) {
        const OfferedForm* patch = list.PatchFrom(player, made_forms::DigestOf(Edition(v)).sha256);
        ASSERT_NE(patch, nullptr) << v;
        EXPECT_EQ(std::string(patch->url), std::string(kBase) + "/" + ContentPrefix(HexOf(Edition(5))) +
                                               "/player.dll." + HexOf(Edition(v)) + ".patch");
        EXPECT_LT(patch->form.size * 10, Edition(5).size()) << "a tenth of the file at most";
        const std::string base = InSite(ContentPrefix(HexOf(Edition(v))) + "/player.dll");
        EXPECT_EQ(Decoded(*patch, made_forms::DigestOf(Edition(5)), base), Edition(5)) << v;
    }
    // A file that shares nothing with its earlier versions has no patch
    // worth its keys (each would be about the file's size), nor does noise
    // compress.
    const ListEntry& other = EntryOf(list, "other.dll");
    EXPECT_EQ(other.formCount, 0u);
    EXPECT_FALSE(fs::exists(InSite(ContentPrefix(HexOf(made_forms::Noise(60000, 5))) + "/other.dll." +
                                   HexOf(made_forms::Noise(60000, 4)) + ".patch")));
}

TEST_F(ReleaseForms, NoPatchFromAVersionWhereTheFileWasTheSameOrAbsent)
{
    const std::string codec1 = Edition(1);
    const std::string codec2 = Edition(2);
    Publish("2.0.1.0", {{"player.dll", Edition(1)}, {"codec.dll", codec1}});
    Publish("2.0.2.0", {{"codec.dll", codec2}});                            // no player.dll
    Publish("2.0.3.0", {{"player.dll", Edition(3)}, {"codec.dll", codec2}});  // codec.dll as in 2.0.2.0

    const ClientList list = ListOf("2.0.3.0");
    EXPECT_EQ(PatchBases(list, EntryOf(list, "player.dll")), std::set<std::string>{HexOf(Edition(1))});
    // codec.dll is the one object of 2.0.2.0, whose list offers a patch
    // from 2.0.1.0: the same, read again, not a patch from itself.
    EXPECT_EQ(PatchBases(list, EntryOf(list, "codec.dll")), std::set<std::string>{HexOf(codec1)});
    EXPECT_EQ(list.PatchFrom(EntryOf(list, "codec.dll"), made_forms::DigestOf(codec2).sha256), nullptr);
}

// By default a client five versions behind gets its changed file as the
// patch straight from its own, in the bundle from its version, not the
// file compressed, nor a chain of patches.
TEST_F(ReleaseForms, AClientFiveVersionsBehindGetsADirectPatchInItsVersionsBundle)
{
    for (int v = 1; v <= 6; ++v)
        Publish("2.0." + std::to_string(v) + ".0", {{"player.dll", Edition(v)}, {"readme.txt", Compressible(50000, v)}});
    const ClientList list = ListOf("2.0.6.0");
    const ListEntry& player = EntryOf(list, "player.dll");
    const OfferedForm* patch = list.PatchFrom(player, made_forms::DigestOf(Edition(1)).sha256);
    ASSERT_NE(patch, nullptr) << "a patch from 2.0.1.0";
    const auto bundle = std::find_if(list.bundles.begin(), list.bundles.end(), [](const ListedBundle& b) {
        return b.fromVersion == std::optional<std::string>("2.0.1.0");
    });
    ASSERT_NE(bundle, list.bundles.end());
    ASSERT_EQ(bundle->parts.size(), 2u);
    EXPECT_EQ(bundle->parts[0].form, PartForm::Patch);
    EXPECT_EQ(bundle->parts[0].digest, patch->form) << "the direct patch itself";
    EXPECT_EQ(ReadFile(AtUrl(bundle->url)).substr(0, patch->form.size), ReadFile(AtUrl(patch->url)));
}

TEST_F(ReleaseForms, PatchVersionsZeroMakesNoPatch)
{
    Publish("2.0.1.0", {{"player.dll", Edition(1)}, {"readme.txt", Compressible(50000, 1)}});
    Publish("2.0.2.0", {{"player.dll", Edition(2)}, {"readme.txt", Compressible(50000, 2)}}, 0);
    const ClientList list = ListOf("2.0.2.0");
    EXPECT_TRUE(PatchBases(list, EntryOf(list, "player.dll")).empty());
    EXPECT_TRUE(PatchBases(list, EntryOf(list, "readme.txt")).empty());
    EXPECT_NE(list.CompressedForm(EntryOf(list, "readme.txt")), nullptr) << "compressed all the same";
}

// A version written once is never changed: publishing it again offers the
// forms it offered, written nowhere anew, and with other files it is
// refused.
TEST_F(ReleaseForms, RepublishingOffersTheSameFormsAndOtherFilesAreRefused)
{
    Publish("2.0.1.0", {{"player.dll", Edition(1)}});
    Publish("2.0.2.0", {{"player.dll", Edition(2)}, {"readme.txt", Compressible(50000, 1)}});
    const std::string list = ReadFile(InSite("update/2.0.2.0/list.ini"));
    const ClientList read = ListOf("2.0.2.0");
    ASSERT_EQ(read.forms.size(), 2u);
    std::vector<ino_t> inodes;
    for (const OfferedForm& form : read.forms)
        inodes.push_back(InodeOf(AtUrl(form.url)));

    Publish("2.0.2.0", {{"player.dll", Edition(2)}, {"readme.txt", Compressible(50000, 1)}}, 0);
    EXPECT_EQ(ReadFile(InSite("update/2.0.2.0/list.ini")), list) << "its patch offered still, with 0";
    for (size_t i = 0; i < read.forms.size(); ++i)
        EXPECT_EQ(InodeOf(AtUrl(read.forms[i].url)), inodes[i]);

    try {
        Publish("2.0.2.0", {{"player.dll", Edition(3)}, {"readme.txt", Compressible(50000, 1)}});
        ADD_FAILURE() << "published other files as 2.0.2.0";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("published in"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(InSite("update/2.0.2.0/list.ini")), list);
}

// A version published without patches gets them by being published again:
// the list gains them, and nothing it named before is written anew.
TEST_F(ReleaseForms, PatchesAreAddedToAPublishedVersionByPublishingItAgain)
{
    Publish("2.0.1.0", {{"player.dll", Edition(1)}});
    const std::map<std::string, std::string> release = {{"player.dll", Edition(2)},
                                                        {"readme.txt", Compressible(50000, 1)}};
    Publish("2.0.2.0", release, 0);
    const ClientList before = ListOf("2.0.2.0");
    ASSERT_EQ(before.forms.size(), 1u) << "readme.txt compressed alone";
    const ino_t compressed = InodeOf(AtUrl(before.forms[0].url));
    const ino_t player = InodeOf(AtUrl(EntryOf(before, "player.dll").url));

    Publish("2.0.2.0", release);
    const ClientList after = ListOf("2.0.2.0");
    const ListEntry& entry = EntryOf(after, "player.dll");
    EXPECT_EQ(PatchBases(after, entry), std::set<std::string>{HexOf(Edition(1))});
    const OfferedForm* patch = after.PatchFrom(entry, made_forms::DigestOf(Edition(1)).sha256);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(Decoded(*patch, made_forms::DigestOf(Edition(2)), InSite(ContentPrefix(HexOf(Edition(1))) + "/player.dll")),
              Edition(2));
    const OfferedForm* readme = after.CompressedForm(EntryOf(after, "readme.txt"));
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(std::string(readme->url), std::string(before.forms[0].url));
    EXPECT_EQ(InodeOf(AtUrl(readme->url)), compressed);
    EXPECT_EQ(InodeOf(AtUrl(entry.url)), player);
}

// A form the tree holds already is offered as it is once it decodes into
// its file; one that does not is named, and nothing offers the version.
TEST_F(ReleaseForms, AFormInTheTreeThatIsNotItsFileIsRefused)
{
    const std::string readme = Compressible(50000, 1);
    const std::string formPath = InSite(ContentPrefix(HexOf(readme)) + "/readme.txt.zst");
    fs::create_directories(fs::path(formPath).parent_path());
    WriteFile(formPath, made_forms::Make(Compressible(50000, 2), {}));
    try {
        Publish("2.0.1.0", {{"readme.txt", readme}});
        ADD_FAILURE() << "offered a form that is another file";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(formPath), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(InSite("index.asp")));

    // One made elsewhere, at another level, that decodes into the file, is
    // taken as it is.
    const std::string other = made_forms::Make(readme, {nullptr, true, true, 3});
    WriteFile(formPath, other);
    Publish("2.0.1.0", {{"readme.txt", readme}});
    const ClientList list = ListOf("2.0.1.0");
    ASSERT_EQ(list.forms.size(), 1u);
    EXPECT_EQ(list.forms[0].form, made_forms::DigestOf(other));
    EXPECT_EQ(ReadFile(formPath), other);
}

}  // namespace
