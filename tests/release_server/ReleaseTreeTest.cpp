// A release written as a static tree, and what a publisher who writes a new
// version into a tree that is being served can rely on: the reply offers a
// version only once its list and files are all there, and an earlier
// version's list and files stay where its clients fetch them.
#include "BundleMaking.h"
#include "Release.h"
#include "ReleaseTexts.h"
#include "ReleaseTree.h"
#include "SmallTmpfs.h"
#include "TempDir.h"
#include "update_list/SigningKey.h"
#include "update_list/UpdateList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace release_server;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char kBase[] = "http://update.example";
const char kOfferOf2010[] = "TAVRO#2.0.1.0#http://update.example/update/2.0.1.0/list.ini#";

// Publishes from one temporary directory, release_, into a tree at site_. A test edits release_,
// publishes a version, and then inspects the tree through Entries(), InSite() and Object(). The
// two directories are separate, so changing release_ after a publication leaves the tree alone
// until the next one.
class ReleaseTreeTest : public ::testing::Test {
protected:
    // Reads the release directory anew on each call, so the result reflects what the test has
    // written up to then.
    Release Load(const std::string& version) const { return LoadRelease(release_.path().string(), version, kBase); }
    // Passes no signing settings, so the list carries no signature; tests that need one call
    // WriteReleaseTree themselves.
    void Publish(const std::string& version) { WriteReleaseTree(Load(version), site_); }

    // The message publishing `version` throws, or "" when it succeeds.
    std::string RefusalOf(const std::string& version)
    {
        // Catches just std::runtime_error, the type a refusal is thrown as. An exception of an
        // unrelated type escapes and fails the test rather than passing for a refusal.
        try {
            Publish(version);
            return "";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

    // Every entry below the site, directories with a trailing '/', sorted.
    std::vector<std::string> Entries() const
    {
        // Directory iteration has no defined order, so the paths are sorted before they are
        // compared. The trailing '/' tells a directory from a file of the same name.
        std::vector<std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(site_))
            entries.push_back(fs::relative(entry.path(), site_).string() + (entry.is_directory() ? "/" : ""));
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // `path` has to be relative: joining an absolute path with fs::path's operator/ would drop the
    // site and point at the root of the machine. This is why Object() strips the leading '/'.
    std::string InSite(const std::string& path) const { return (fs::path(site_) / path).string(); }

    TempDir scratch_;
    TempDir release_;
    // Initialised from scratch_, which therefore has to be declared before it. The path lies
    // inside the temporary directory and is not created here, so a first publication starts
    // without a tree.
    std::string site_ = scratch_ / "site";
};

// Tells a file left alone from one that was replaced: a new file renamed over the old one brings
// its own inode number, even when the bytes are the same.
ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Where the tree stores a file of `bytes` named `name`.
std::string Object(const std::string& bytes, const std::string& name)
{
    return release_server::ContentFilePath(*update_list::DescribedFile("", bytes).sha256, name).substr(1);
}

}  // namespace

TEST_F(ReleaseTreeTest, HoldsTheReplyTheVersionsListAndEachFileByItsContent)
{
    // The explicit length keeps the NUL in the middle; the 6 bytes reappear as s2=6 below.
    const std::string player("MZ\0\x90\r\n", 6);
    const std::string setup = "#!/bin/sh\n";
    WriteFile(release_ / "player.dll", player);
    WriteFile(release_ / "TAVROSetUp.exe", setup);

    Publish("2.0.1.0");

    const std::string playerObject = Object(player, "player.dll");
    const std::string setupObject = Object(setup, "TAVROSetUp.exe");
    // Both files in one bundle, in the list's order.
    const std::string bundleObject = Object(setup + player, kBundleName);
    // Each stored file has a directory of its own below update/files/, named from its content. The
    // comparison is exact, so a stray temporary file or an unexpected compressed form would show
    // up here.
    std::vector<std::string> expected = {"index.asp", "update/", "update/2.0.1.0/", "update/2.0.1.0/list.ini",
                                         "update/2.0.1.0/list.ini.gz", "update/files/", fs::path(playerObject).parent_path().string() + "/",
                                         playerObject, fs::path(setupObject).parent_path().string() + "/",
                                         setupObject, fs::path(bundleObject).parent_path().string() + "/",
                                         bundleObject};
    // The directory names come from hashes, so their order cannot be written down in advance.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(ReadFile(InSite("index.asp")), kOfferOf2010);
    // The bundle's lines follow the file entries and precede Ver=. bs0 is the sum of both sizes,
    // 10 + 6 = 16, and bp0 gives the numbers of the files it joins, in the order of their bytes: 1
    // is the setup, 2 the player.
    EXPECT_EQ(ReadFile(InSite("update/2.0.1.0/list.ini")),
              "[Version]\r\nMaxF=2\r\n"
              "f1=http://update.example/" + setupObject + "\r\ns1=10\r\nh1=" + *update_list::DescribedFile("", setup).sha256 +
              "\r\nf2=http://update.example/" + playerObject + "\r\ns2=6\r\nh2=" +
              *update_list::DescribedFile("", player).sha256 + "\r\nb0=http://update.example/" + bundleObject +
              "\r\nbs0=16\r\nbh0=" + *update_list::DescribedFile("", setup + player).sha256 +
              "\r\nbp0=1 2\r\nVer=2.0.1.0\r\n");
    EXPECT_EQ(ReadFile(InSite(bundleObject)), setup + player);
    EXPECT_EQ(ReadFile(InSite(playerObject)), player);
    EXPECT_EQ(ReadFile(InSite(setupObject)), setup);
    // A web server reads the tree as a user of its own.
    for (const std::string& entry : Entries()) {
        // Compared for equality, so a file left at 0600, readable by its owner alone, fails just
        // as one that is writable by others.
        const fs::perms expected = entry.back() == '/' ? fs::perms(0755) : fs::perms(0644);
        EXPECT_EQ(fs::status(InSite(entry)).permissions(), expected) << entry;
    }
}

TEST_F(ReleaseTreeTest, AFileThatDoesNotChangeIsOneObjectForEveryVersion)
{
    // 300000 equal bytes compress very well, so this file gets a .zst form beside it, and the test
    // can check that the compressed form is kept as well.
    const std::string codec(300000, 'c');
    WriteFile(release_ / "codec.dll", codec);
    WriteFile(release_ / "player.dll", "player 2.0.1.0");
    Publish("2.0.1.0");
    const std::string earlierList = ReadFile(InSite("update/2.0.1.0/list.ini"));
    // Taken between the two publications, for comparison after the second one.
    const ino_t codecObject = InodeOf(InSite(Object(codec, "codec.dll")));
    const ino_t compressedObject = InodeOf(InSite(Object(codec, "codec.dll") + ".zst"));

    WriteFile(release_ / "player.dll", "player 2.0.2.0");
    WriteFile(release_ / "new.dll", "new in 2.0.2.0");
    Publish("2.0.2.0");

    EXPECT_EQ(ReadFile(InSite("index.asp")), "TAVRO#2.0.2.0#http://update.example/update/2.0.2.0/list.ini#");
    const std::string list = ReadFile(InSite("update/2.0.2.0/list.ini"));
    // Starts at '=' so that it matches whatever number the file has in a list, and ends at CRLF so
    // that the whole URL has to match.
    const std::string codecUrl = "=http://update.example/" + Object(codec, "codec.dll") + "\r\n";
    EXPECT_TRUE(Contains(list, codecUrl)) << list;
    EXPECT_TRUE(Contains(earlierList, codecUrl)) << earlierList;
    EXPECT_EQ(InodeOf(InSite(Object(codec, "codec.dll"))), codecObject) << "stored once, never written again";
    EXPECT_EQ(InodeOf(InSite(Object(codec, "codec.dll") + ".zst")), compressedObject) << "and its compressed form";
    EXPECT_EQ(ReadFile(InSite(Object("player 2.0.2.0", "player.dll"))), "player 2.0.2.0");
    EXPECT_EQ(ReadFile(InSite(Object("new in 2.0.2.0", "new.dll"))), "new in 2.0.2.0");
    // Five objects: the codec, the codec compressed (the players are too
    // small to gain from it), two players and the new file; and three
    // bundles: each version's for a client with none of the files, and
    // 2.0.2.0's from 2.0.1.0, of the two files that changed.
    size_t objects = 0;
    size_t bundles = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(InSite("update/files")))
        (entry.path().filename() == kBundleName ? bundles : objects) += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(objects, 5u);
    EXPECT_EQ(bundles, 3u);
    // The earlier version's list and files are where its clients fetch them.
    EXPECT_EQ(ReadFile(InSite("update/2.0.1.0/list.ini")), earlierList);
    EXPECT_EQ(ReadFile(InSite(Object("player 2.0.1.0", "player.dll"))), "player 2.0.1.0");
}

// A tree written before files were stored by content: its versions stay
// as they were, the version on offer signed anew in place.
TEST_F(ReleaseTreeTest, AVersionWrittenWithItsOwnFilesDirectoryKeepsIt)
{
    WriteFile(release_ / "player.dll", "player 2.0.1.0");
    // The layout in which files lie under their version's directory. The tree is then put together
    // by hand around this text, because publishing into an empty tree would store the files by
    // content.
    const std::string oldList = ListTextAt(release_server::ReleaseList(Load("2.0.1.0")), {}, 0);
    ASSERT_TRUE(Contains(oldList, "=http://update.example/update/2.0.1.0/files/player.dll\r\n")) << oldList;
    fs::create_directories(InSite("update/2.0.1.0/files"));
    WriteFile(InSite("update/2.0.1.0/files/player.dll"), "player 2.0.1.0");
    WriteFile(InSite("update/2.0.1.0/list.ini"), oldList);
    WriteFile(InSite("index.asp"), kOfferOf2010);
    const std::vector<std::string> oldTree = Entries();

    // Publishing the same release again is accepted and adds nothing: no stored objects, no bundle
    // and no gzipped list appear in a tree of the older layout.
    EXPECT_EQ(RefusalOf("2.0.1.0"), "");
    EXPECT_EQ(Entries(), oldTree);
    EXPECT_EQ(ReadFile(InSite("update/2.0.1.0/list.ini")), oldList);

    const update_list::SigningKey key = update_list::SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM);
    // The signing callback holds the key by reference, so the key has to outlive this call.
    WriteReleaseTree(Load("2.0.1.0"), site_, {[&key](const std::string& bytes) { return key.Sign(bytes); }, 30});
    std::vector<std::string> withGzippedList = oldTree;
    withGzippedList.push_back("update/2.0.1.0/list.ini.gz");
    std::sort(withGzippedList.begin(), withGzippedList.end());
    EXPECT_EQ(Entries(), withGzippedList) << "its list signed anew, gzipped beside it";
    const std::string signedAgain = ReadFile(InSite("update/2.0.1.0/list.ini"));
    // Without the lines that signing adds, the text is the old list byte for byte, so the file
    // URLs still point into the version's own directory.
    EXPECT_EQ(update_list::WithoutValidityLines(signedAgain), oldList);
    EXPECT_TRUE(Contains(signedAgain, "\r\nSig=")) << signedAgain;

    // The next version goes into the same tree but is stored by content. The two layouts stand
    // side by side, and the earlier list and file are not touched.
    WriteFile(release_ / "player.dll", "player 2.0.2.0");
    Publish("2.0.2.0");
    EXPECT_EQ(ReadFile(InSite("update/2.0.1.0/files/player.dll")), "player 2.0.1.0");
    EXPECT_EQ(ReadFile(InSite("update/2.0.1.0/list.ini")), signedAgain);
    EXPECT_TRUE(Contains(ReadFile(InSite("update/2.0.2.0/list.ini")),
                         "=http://update.example/" + Object("player 2.0.2.0", "player.dll") + "\r\n"));
}

// A tree written when files lay under their whole SHA-256: published
// again, its version names the same URLs.
TEST_F(ReleaseTreeTest, AVersionWrittenUnderWholeHashesKeepsItsURLs)
{
    WriteFile(release_ / "player.dll", "player 2.0.1.0");
    WriteFile(release_ / "codec.dll", "codec 2.0.1.0");
    // Starts from a list with per-version URLs; the loop rewrites each URL and stores the file
    // where the new one points.
    std::string oldList = ListTextAt(release_server::ReleaseList(Load("2.0.1.0")), {}, 0);
    for (const std::string name : {"codec.dll", "player.dll"}) {
        const std::string sha256 = *update_list::DescribedFile("", ReadFile(release_ / name)).sha256;
        const std::string object = "update/files/" + sha256 + "/" + name;
        const std::string byVersion = "/update/2.0.1.0/files/" + name + "\r\n";
        oldList.replace(oldList.find(byVersion), byVersion.size(), "/" + object + "\r\n");
        fs::create_directories(InSite(fs::path(object).parent_path().string()));
        WriteFile(InSite(object), ReadFile(release_ / name));
    }
    fs::create_directories(InSite("update/2.0.1.0"));
    WriteFile(InSite("update/2.0.1.0/list.ini"), oldList);
    WriteFile(InSite("index.asp"), kOfferOf2010);

    EXPECT_EQ(RefusalOf("2.0.1.0"), "");
    const std::string list = ReadFile(InSite("update/2.0.1.0/list.ini"));
    // The new list has bundle lines between the last file entry and Ver=, the old one has none.
    // Cutting one at b0= and the other at Ver= leaves the file entries, which have to be equal.
    EXPECT_EQ(list.substr(0, list.find("\r\nb0=")), oldList.substr(0, oldList.find("\r\nVer="))) << list;
    EXPECT_TRUE(Contains(list, "\r\nbp0=1 2\r\n")) << "gaining the bundle it lacked: " << list;
}

TEST_F(ReleaseTreeTest, APublishedVersionIsNeverChanged)
{
    WriteFile(release_ / "player.dll", "player 2.0.1.0");
    Publish("2.0.1.0");
    const std::string object = Object("player 2.0.1.0", "player.dll");
    // The bytes alone would not show a replacement by an identical file, so the inodes are kept
    // too.
    const ino_t file = InodeOf(InSite(object));
    const ino_t list = InodeOf(InSite("update/2.0.1.0/list.ini"));

    // The same release again, as after a run that was cut short: nothing
    // a client may be reading is replaced.
    EXPECT_EQ(RefusalOf("2.0.1.0"), "");
    EXPECT_EQ(InodeOf(InSite(object)), file);
    EXPECT_EQ(InodeOf(InSite("update/2.0.1.0/list.ini")), list);

    struct Case {
        const char* name;
        const char* file;
        const char* bytes;
        const char* changed;  // named in the message
    };
    const Case cases[] = {
        {"a file changed", "player.dll", "player 2.0.1.1", "update/2.0.1.0/list.ini"},
        {"a file added", "extra.dat", "extra", "update/2.0.1.0/list.ini"},
    };
    // The rows build on one another: release_ is not reset, so the second one still has the
    // changed player.dll beside the added file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(release_ / c.file, c.bytes);
        const std::vector<std::string> before = Entries();
        const std::string message = RefusalOf("2.0.1.0");
        EXPECT_TRUE(Contains(message, "publish the changed release as a new version")) << message;
        EXPECT_TRUE(Contains(message, InSite(c.changed))) << message;
        // A refusal leaves no trace: not even the object for the changed bytes is in the tree
        // afterwards.
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(ReadFile(InSite(object)), "player 2.0.1.0");
        EXPECT_EQ(ReadFile(InSite("index.asp")), kOfferOf2010);
    }
}

TEST_F(ReleaseTreeTest, AStoredFileWhoseBytesAreNotItsHashesIsNamedAndNotOffered)
{
    WriteFile(release_ / "player.dll", "player 2.0.1.0");
    Publish("2.0.1.0");
    const std::string object = InSite(Object("player 2.0.1.0", "player.dll"));
    // The next version still contains the unchanged player.dll and would share this object, so its
    // clients would receive the damaged bytes. codec.dll merely makes the next release differ.
    WriteFile(object, "damaged");
    WriteFile(release_ / "codec.dll", "codec");

    const std::string message = RefusalOf("2.0.2.0");

    EXPECT_TRUE(Contains(message, "do not hold the bytes that their SHA-256 names")) << message;
    // The message puts each damaged path on an indented line of its own.
    EXPECT_TRUE(Contains(message, "\n  " + object)) << message;
    EXPECT_EQ(ReadFile(InSite("index.asp")), kOfferOf2010);
    EXPECT_FALSE(testsupport::Exists(InSite("update/2.0.2.0")));
}

TEST_F(ReleaseTreeTest, AFileThatCannotBeReadLeavesTheEarlierVersionOffered)
{
    WriteFile(release_ / "a.dll", "a 2.0.1.0");
    Publish("2.0.1.0");
    for (const char* name : {"a.dll", "b.dll", "c.dll"})
        WriteFile(release_ / name, std::string(name) + " 2.0.2.0");
    // Loaded while c.dll still exists, so the release lists it and the failure comes during
    // writing, not during loading.
    const Release next = Load("2.0.2.0");
    fs::remove(release_ / "c.dll");  // the last one, once the others are in place

    EXPECT_THROW(WriteReleaseTree(next, site_), std::runtime_error);

    EXPECT_EQ(ReadFile(InSite("index.asp")), kOfferOf2010);
    EXPECT_FALSE(testsupport::Exists(InSite("update/2.0.2.0/list.ini")));
    // rfind('.', 0) can match at position 0 alone, so npos means that the name does not begin with
    // a dot. Directory entries end in '/' and have an empty filename(), so the check bears on
    // files.
    for (const std::string& entry : Entries())
        EXPECT_EQ(fs::path(entry).filename().string().rfind('.', 0), std::string::npos) << "left behind: " << entry;

    // The run can be finished later.
    WriteFile(release_ / "c.dll", "c.dll 2.0.2.0");
    // Without a list.ini the version does not count as published, so the same number can be used
    // again, and the objects already stored do not stand in the way.
    EXPECT_EQ(RefusalOf("2.0.2.0"), "");
    EXPECT_EQ(ReadFile(InSite(Object("c.dll 2.0.2.0", "c.dll"))), "c.dll 2.0.2.0");
}

TEST_F(ReleaseTreeTest, AFullDiskLeavesTheEarlierVersionOffered)
{
    // The small file system is mounted over this directory, so it has to exist first. Where
    // mounting is not possible, the test is skipped rather than failed.
    fs::create_directory(site_);
    SmallTmpfs disk(site_, 128);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    WriteFile(release_ / "a.dll", "a 2.0.1.0");
    Publish("2.0.1.0");
    const std::string large(400 * 1024, 'a');
    WriteFile(release_ / "a.dll", large);

    EXPECT_THROW(Publish("2.0.2.0"), std::runtime_error);

    EXPECT_EQ(ReadFile(InSite("index.asp")), kOfferOf2010);
    EXPECT_EQ(ReadFile(InSite(Object("a 2.0.1.0", "a.dll"))), "a 2.0.1.0");
    EXPECT_FALSE(testsupport::Exists(InSite(Object(large, "a.dll"))));
    // The directory for the object had been made before space ran out; no partial file may remain
    // in it, under its final name or a temporary one.
    EXPECT_TRUE(fs::is_empty(fs::path(InSite(Object(large, "a.dll"))).parent_path()));
}

TEST_F(ReleaseTreeTest, AVersionPublishedForAnotherAddressSaysThatTheHostIsInItsListAndHowToMoveIt)
{
    const update_list::SigningKey key = update_list::SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM);
    const ListSigning signing{[&key](const std::string& bytes) { return key.Sign(bytes); }, 30};
    struct Case {
        const char* name;
        ListSigning signing;
        const char* changedFile;  // nullptr: the same files
        std::string said;
    };
    // The first row pins the whole message. The second shows that signatures and validity lines do
    // not hide that the host is the sole difference. In the third a file differs too, and the
    // advice about a changed release takes precedence.
    const Case cases[] = {
        {"only the address changed", {}, nullptr,
         "version 2.0.1.0 is published in the tree already, for http://update.example: the host is part of each "
         "list, which names every file's URL, so a published version cannot move to http://mirror.example. To "
         "serve the tree from another machine at the same address, copy it there as it is (update/ before "
         "index.asp); to move clients to http://mirror.example, publish the next version with --base-url "
         "http://mirror.example"},
        {"only the address changed, signed", signing, nullptr, "the host is part of each list"},
        {"the address and a file changed", {}, "player.dll", "publish the changed release as a new version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir site;
        // Written anew for each row, so that a file changed by one does not carry over to the
        // next.
        WriteFile(release_ / "player.dll", "player 2.0.1.0");
        WriteReleaseTree(Load("2.0.1.0"), site.path().string(), c.signing);
        if (c.changedFile != nullptr)
            WriteFile(release_ / c.changedFile, "changed");

        std::string message;
        try {
            // The same directory and version under another host. It has to be refused in each row,
            // and index.asp has to go on naming the first address.
            WriteReleaseTree(LoadRelease(release_.path().string(), "2.0.1.0", "http://mirror.example"),
                             site.path().string(), c.signing);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }

        EXPECT_TRUE(Contains(message, c.said)) << message;
        EXPECT_EQ(ReadFile(site / "index.asp"), kOfferOf2010);
    }
}

TEST_F(ReleaseTreeTest, TheVersionOnOfferIsTheOneItsReplyNames)
{
    // The site does not exist yet: that means no version on offer, and is not an error.
    EXPECT_FALSE(VersionOnOffer(site_).has_value());
    WriteFile(release_ / "player.dll", "player 2.0.1.0");
    Publish("2.0.1.0");
    const std::optional<EarlierVersion> onOffer = VersionOnOffer(site_);
    ASSERT_TRUE(onOffer.has_value());
    EXPECT_EQ(onOffer->version, "2.0.1.0");
    // The clause names the reply file by its full path, so a message that includes it shows where
    // the version was read.
    EXPECT_EQ(onOffer->clause, InSite("index.asp") + " offers 2.0.1.0 now");
}
