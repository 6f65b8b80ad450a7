// The update list read once from its bytes: which entries a run visits, and
// what each of its values reads as.
#include "ReleaseList.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// The entry numbers in the order the list holds them, so one comparison checks both which entries
// were read and how they were sorted.
std::vector<int> numbersOf(const ReleaseList& list)
{
    std::vector<int> numbers;
    for (const ListEntry& entry : list.entries)
        numbers.push_back(entry.number);
    return numbers;
}

std::vector<std::string> urlsOf(const ReleaseList& list)
{
    std::vector<std::string> urls;
    for (const ListEntry& entry : list.entries)
        urls.emplace_back(entry.url);
    return urls;
}

// Entries come out by number, whatever their order in the text, and gaps are skipped without
// ending the run. fileCount keeps what MaxF said, even when that is negative or more than the list
// holds.
TEST(ReleaseList, VisitsTheEntriesItHoldsFromOneToMaxFInOrder)
{
    struct Case {
        const char* name;
        std::string list;
        // nullopt means the bytes are no update list at all, which differs from a count of 0 in a
        // list that is one.
        std::optional<int> fileCount;
        std::vector<int> numbers;
    };
    // An entry's number must be spelled just as "%d" writes it, so with MaxF=10 only f10 is the
    // tenth, while f01 and f010 are ignored. MaxF is read more loosely: "0x2 files" is hexadecimal
    // 2 with the rest dropped, and "two" is 0. A second [version] section is the same name in
    // other letters, but its f2 isn't read because only the first section counts.
    const Case cases[] = {
        {"two entries", "[Version]\r\nMaxF=2\r\nf1=a\r\nf2=b\r\n", 2, {1, 2}},
        {"written in any order", "[Version]\r\nf3=c\r\nMaxF=3\r\nf1=a\r\nf2=b\r\n", 3, {1, 2, 3}},
        {"one missing is passed over", "[Version]\r\nMaxF=3\r\nf1=a\r\nf3=c\r\n", 3, {1, 3}},
        {"those above MaxF are not read", "[Version]\r\nMaxF=2\r\nf1=a\r\nf2=b\r\nf3=c\r\nf5=e\r\n", 2, {1, 2}},
        {"the tenth is f10", "[Version]\r\nMaxF=10\r\nf01=x\r\nf010=x\r\nf10=j\r\n", 10, {10}},
        {"names in any letter case", "[Version]\r\nmaxf=2\r\nF2=b\r\n", 2, {2}},
        {"the first key of a name wins", "[Version]\r\nMaxF=1\r\nf1=first\r\nF1=second\r\n", 1, {1}},
        {"only the first section counts", "[Version]\r\nMaxF=2\r\nf1=a\r\n[version]\r\nf2=b\r\n", 2, {1}},
        {"no other key is an entry", "[Version]\r\nMaxF=9\r\nf0=x\r\nf-1=x\r\nf+2=x\r\nf 3=x\r\nf4x=x\r\nfile=x\r\n", 9,
         {}},
        {"a count of 0 or less reads none", "[Version]\r\nMaxF=-1\r\nf1=a\r\n", -1, {}},
        {"a count read as the profile reads a number", "[Version]\r\nMaxF=0x2 files\r\nf1=a\r\nf2=b\r\n", 2, {1, 2}},
        {"a count that is no number is 0", "[Version]\r\nMaxF=two\r\nf1=a\r\n", 0, {}},
        {"no MaxF, no update list", "<html>Server busy</html>", std::nullopt, {}},
        {"nor without section Version", "[Other]\r\nMaxF=1\r\nf1=a\r\n", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const ReleaseList list = ReadReleaseList(c.list);
        EXPECT_EQ(list.fileCount, c.fileCount) << c.name;
        EXPECT_EQ(numbersOf(list), c.numbers) << c.name;
    }
    // The number 1 alone can't tell which of the two f1 keys was taken, so the URL is checked as
    // well.
    EXPECT_EQ(urlsOf(ReadReleaseList("[Version]\r\nMaxF=1\r\nf1=first\r\nF1=second\r\n")),
              std::vector<std::string>{"first"});
}

// The count has no bound of its own, and what the list lacks costs nothing:
// a short list that claims two thousand million files is read at once.
TEST(ReleaseList, CostsWhatTheListHoldsNotWhatMaxFClaims)
{
    // One entry just below the claimed count: it must be found from the keys present, since trying
    // each number up to 2000000000 would take far too long.
    const ReleaseList list = ReadReleaseList("[Version]\r\nMaxF=2000000000\r\nVer=2.0.1.0\r\nf1999999999=x\r\n");
    EXPECT_EQ(list.fileCount, 2000000000);
    EXPECT_EQ(numbersOf(list), std::vector<int>{1999999999});
    // 2147483647 is the largest int, and the key is one above it. Its number must be refused as
    // too large, not wrapped to a negative value that would pass as below MaxF.
    EXPECT_EQ(numbersOf(ReadReleaseList("[Version]\r\nMaxF=2147483647\r\nf2147483648=x\r\n")), std::vector<int>{});
}

TEST(ReleaseList, ReadsEachValueAsAReadGivesItToTheRun)
{
    // One list with many spellings at once: a UTF-8 byte order mark, blanks and quotes around
    // values, a lone CR and a lone LF as line endings, and a last line with no ending. The piece
    // with the zero byte is given its length, 25, because a std::string made from the plain
    // literal would stop at that zero and lose s3.
    const std::string list = std::string("\xEF\xBB\xBF[Version]\r\nMaxF=3\r\n") +
                             "f1 = \"http://h/a.dll\" \r\ns1=7\r\nh1=ab\r\n" +
                             "f2=http://h/b.dll\rh2=\r\n" +
                             std::string("f3=http://h/c\0d.dll\ns3=1\n", 25) + "Ver='2.0.1.0'\r\nExpires=1900000000";
    // The argument is a temporary that is gone after this statement. The views checked below stay
    // valid only because the result keeps the bytes itself.
    const ReleaseList read = ReadReleaseList(std::string(list.data(), list.size()));
    // ASSERT, since the checks that follow index entries 0 to 2.
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].url, "http://h/a.dll");
    EXPECT_EQ(read.entries[0].values.size, std::optional<std::string_view>("7"));
    EXPECT_EQ(read.entries[0].values.sha256, std::optional<std::string_view>("ab"));
    EXPECT_EQ(read.entries[1].url, "http://h/b.dll");
    EXPECT_FALSE(read.entries[1].values.size.has_value());
    EXPECT_EQ(read.entries[1].values.sha256, std::optional<std::string_view>(""));  // there, if empty
    EXPECT_EQ(read.entries[2].url, "http://h/c");  // up to the first zero byte, as the run takes a read
    EXPECT_EQ(read.entries[2].values.size, std::optional<std::string_view>("1"));
    EXPECT_FALSE(read.entries[2].values.sha256.has_value());
    EXPECT_EQ(read.values.version, std::optional<CString>("2.0.1.0"));
    EXPECT_EQ(read.values.expires, std::optional<CString>("1900000000"));
}

// A value longer than a read keeps is not cut here: the run refuses a URL
// or a version it could not read whole.
TEST(ReleaseList, KeepsAValueLongerThanAReadWhole)
{
    // 309 characters, which must come back whole. A cut value would look like an ordinary one, and
    // the run could no longer tell that it was too long.
    const std::string url = "http://h/" + std::string(300, 'u');
    const ReleaseList read = ReadReleaseList("[Version]\r\nMaxF=1\r\nf1=" + url + "\r\nVer=" + std::string(300, 'v'));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].url, url);
    EXPECT_EQ(read.values.version->str(), std::string(300, 'v'));
}


// A list's smaller forms of a file, by the rule of ReleaseList.h: offered
// only when all three keys are there and well formed, read as every name
// is; anything else offers none, and leaves the entry as it was.
const std::string kFileHash(64, 'f');
// Three different hashes for the file, the base and the form, so that a mix-up between them shows
// in the results.
const std::string kBase = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kFormHash(64, 'a');

// Puts the form lines between the keys of entry 1 and those of entry 2. They must end with a line
// break, or f2 would become part of the last value. Entry 2 has no forms and serves as the
// control.
std::string listWith(const std::string& formLines)
{
    return "[Version]\r\nMaxF=2\r\nf1=http://h/a.dll\r\ns1=100\r\nh1=" + kFileHash + "\r\n" + formLines +
           "f2=http://h/b.dll\r\nVer=2.0.1.0\r\n";
}

// The defaults are well formed, so a case spoils just the one value it is about.
std::string compressedLines(const std::string& size = "40", const std::string& hash = kFormHash)
{
    return "z1=http://h/a.dll.zst\r\nzs1=" + size + "\r\nzh1=" + hash + "\r\n";
}

// The base's hash is part of all three key names, which lets one file have patches from several
// bases. `base` is written as given, so a case can pass one that is too short.
std::string patchLines(const std::string& base, const std::string& size = "9", const std::string& hash = kFormHash)
{
    return "p1." + base + "=http://h/a.dll.p\r\nps1." + base + "=" + size + "\r\nph1." + base + "=" + hash + "\r\n";
}

// `hex` must be a well formed hash, because the parsed result is dereferenced without a check.
crypto::Sha256Digest digestOf(const std::string& hex) { return *ParseSha256(hex); }

TEST(ReleaseList, OffersAFormOnlyWhenItsThreeKeysAreThereAndWellFormed)
{
    // Capitals are fine in a base because there it is part of a key name, and names match in any
    // letter case. The same capitals in a hash value make the form malformed.
    std::string upperBase = kBase;
    for (char& c : upperBase)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string formLines;
        bool compressed;
        bool patch;  // against kBase
    };
    // Each spoiled row breaks one of the three keys, and the form must then vanish as a whole.
    // 18446744073709551616 is 2^64, the first size that doesn't fit in 64 bits. A form's URL of
    // 309 characters is dropped, whereas an entry's own URL of that length is kept for the run to
    // refuse. "zs1=oops" does no harm because the valid zs1 stands before it.
    const Case cases[] = {
        {"both offered", compressedLines() + patchLines(kBase), true, true},
        {"no forms", "", false, false},
        {"no size", "z1=http://h/a.dll.zst\r\nzh1=" + kFormHash + "\r\n", false, false},
        {"no hash", "z1=http://h/a.dll.zst\r\nzs1=40\r\n", false, false},
        {"no URL", "zs1=40\r\nzh1=" + kFormHash + "\r\n", false, false},
        {"an empty URL", "z1=\r\nzs1=40\r\nzh1=" + kFormHash + "\r\n", false, false},
        {"a URL longer than a read keeps",
         "z1=http://h/" + std::string(300, 'u') + "\r\nzs1=40\r\nzh1=" + kFormHash + "\r\n", false, false},
        {"a signed size", compressedLines("+40"), false, false},
        {"a size with a blank inside", compressedLines("4 0"), false, false},
        {"a size past 64 bits", compressedLines("18446744073709551616"), false, false},
        {"a hash of 63 digits", compressedLines("40", std::string(63, 'a')), false, false},
        {"a hash in capitals", compressedLines("40", std::string(64, 'A')), false, false},
        {"a patch without its size", "p1." + kBase + "=http://h/a.dll.p\r\nph1." + kBase + "=" + kFormHash + "\r\n",
         false, false},
        {"a patch with a malformed hash", patchLines(kBase, "9", "xyz"), false, false},
        {"a base of 63 digits is no patch key", patchLines(kBase.substr(1)), false, false},
        {"key names in capitals", "Z1=http://h/a.dll.zst\r\nZS1=40\r\nzH1=" + kFormHash + "\r\nP1." + upperBase +
                                      "=http://h/a.dll.p\r\nPs1." + kBase + "=9\r\npH1." + upperBase + "=" +
                                      kFormHash + "\r\n",
         true, true},
        {"the first key of a name wins", compressedLines() + "zs1=oops\r\n", true, false},
        {"\"%d\" writes the number", "z01=http://h/a.dll.zst\r\nzs01=40\r\nzh01=" + kFormHash + "\r\n", false, false},
    };
    for (const Case& c : cases) {
        const ReleaseList list = ReadReleaseList(listWith(c.formLines));
        // Bad form lines mustn't cost the list an entry; ASSERT also protects the indexing below.
        ASSERT_EQ(list.entries.size(), 2u) << c.name;
        const ListEntry& entry = list.entries[0];
        // The entry itself reads as without forms.
        EXPECT_EQ(entry.url, "http://h/a.dll") << c.name;
        EXPECT_EQ(entry.values.size, std::optional<std::string_view>("100")) << c.name;
        EXPECT_EQ(list.CompressedForm(entry) != nullptr, c.compressed) << c.name;
        EXPECT_EQ(list.PatchFrom(entry, digestOf(kBase)) != nullptr, c.patch) << c.name;
        // Entry 2 stays without forms in each case, so lines numbered 1 aren't credited to its
        // neighbour.
        EXPECT_EQ(list.CompressedForm(list.entries[1]), nullptr) << c.name;
        EXPECT_EQ(list.PatchFrom(list.entries[1], digestOf(kBase)), nullptr) << c.name;
    }
}

// The patches stand on both sides of the compressed form, and their sizes and hashes differ. A
// lookup that went by position instead of by kind and base would return the wrong one.
TEST(ReleaseList, ReadsEachFormsURLSizeAndHashAndFindsAPatchByItsBase)
{
    const std::string otherBase(64, 'b');
    const std::string lines = patchLines(otherBase, "7", std::string(64, 'c')) + compressedLines("40") +
                              patchLines(kBase, "9", std::string(64, 'd'));
    const ReleaseList list = ReadReleaseList(listWith(lines));
    const ListEntry& entry = list.entries.at(0);
    // Nine key lines make three forms, one for each group of URL, size and hash.
    EXPECT_EQ(entry.formCount, 3u);
    const OfferedForm* compressed = list.CompressedForm(entry);
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(compressed->url, "http://h/a.dll.zst");
    EXPECT_EQ(compressed->form.size, 40u);
    EXPECT_EQ(compressed->form.sha256, digestOf(kFormHash));
    // An empty base marks the whole file compressed; a patch carries the hash of the file it
    // applies to.
    EXPECT_FALSE(compressed->base.has_value());
    const OfferedForm* patch = list.PatchFrom(entry, digestOf(kBase));
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->url, "http://h/a.dll.p");
    EXPECT_EQ(patch->form.size, 9u);
    EXPECT_EQ(patch->form.sha256, digestOf(std::string(64, 'd')));
    EXPECT_EQ(patch->base, digestOf(kBase));
    ASSERT_NE(list.PatchFrom(entry, digestOf(otherBase)), nullptr);
    EXPECT_EQ(list.PatchFrom(entry, digestOf(otherBase))->form.size, 7u);
    // The file's own hash is no base of a patch here, so the lookup gives nullptr instead of the
    // nearest offer.
    EXPECT_EQ(list.PatchFrom(entry, digestOf(kFileHash)), nullptr);
    // The views lie in the bytes the list keeps.
    const char* begin = list.bytes->data();
    // A view into the caller's string would dangle once that string is gone, so the URL must start
    // inside the list's own buffer.
    EXPECT_TRUE(patch->url.data() >= begin && patch->url.data() < begin + list.bytes->size());
}

// Forms of an entry the list does not read, above MaxF or without its
// f<i>, are nobody's.
TEST(ReleaseList, OffersNoFormOfAnEntryItDoesNotRead)
{
    // Entry 2 lies within MaxF but has no f2, and entry 3 lies above MaxF. Both sets of form lines
    // are complete, so the missing entry is the only reason to drop them.
    const ReleaseList list = ReadReleaseList("[Version]\r\nMaxF=2\r\nf1=http://h/a\r\n"
                                             "z2=http://h/b.zst\r\nzs2=1\r\nzh2=" + kFormHash +
                                             "\r\nz3=http://h/c.zst\r\nzs3=1\r\nzh3=" + kFormHash + "\r\n");
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.CompressedForm(list.entries[0]), nullptr);
    // The forms aren't merely out of reach through an entry; they aren't stored at all.
    EXPECT_TRUE(list.forms.empty());
}

}  // namespace
