// The bundles a list offers, read from its keys, and a bundle's bytes told
// apart into parts, each checked against the size and hash its form names.
#include "ReleaseList.h"

#include "Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the hash in the text form the list's keys carry, so the fixtures' hashes always follow
// from their bytes.
std::string hexOf(const std::string& bytes)
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return Sha256Text(*hash.Finish());
}

// The lengths matter below: kA has 14 bytes, kAz 12 and kPatch 10. kBase only has the shape of a
// hash; no file stands behind it.
const std::string kA = "the first file";
const std::string kAz = "A compressed";
const std::string kPatch = "patch of b";
const std::string kBase = std::string(64, 'e');

// Three entries: a.dll offered compressed, b.dll as a patch against kBase,
// c.dll with neither size nor hash.
std::string entries()
{
    // f3 stands before f1 and f2, so entries have to be placed by their number and not by the
    // order of their lines.
    return "[Version]\r\nMaxF=3\r\nf3=http://h/c.dll\r\n"
           "f1=http://h/a.dll\r\ns1=" + std::to_string(kA.size()) + "\r\nh1=" + hexOf(kA) + "\r\n"
           "z1=http://h/a.dll.zst\r\nzs1=" + std::to_string(kAz.size()) + "\r\nzh1=" + hexOf(kAz) + "\r\n"
           "f2=http://h/b.dll\r\ns2=99\r\nh2=" + std::string(64, 'b') + "\r\n"
           "p2." + kBase + "=http://h/b.patch\r\nps2." + kBase + "=" + std::to_string(kPatch.size()) +
           "\r\nph2." + kBase + "=" + hexOf(kPatch) + "\r\n";
}

// Size and hash are computed from `bytes`, so a case can make them disagree with the parts by
// passing other bytes. `k` is text so that a malformed number such as "01" can be written, and an
// empty `from` leaves out the bv key. In `parts`, a bare number means the file itself, z its
// compressed form, and p with a hash the patch from that base.
std::string bundleKeys(const std::string& k, const std::string& parts, const std::string& bytes,
                       const std::string& from = "2.0.0.9")
{
    return "b" + k + "=http://h/bundle" + k + "\r\nbs" + k + "=" + std::to_string(bytes.size()) + "\r\nbh" + k + "=" +
           hexOf(bytes) + "\r\nbp" + k + "=" + parts + "\r\n" + (from.empty() ? "" : "bv" + k + "=" + from + "\r\n");
}

TEST(ListBundles, ReadsEachPartsEntryFormPlaceAndDigest)
{
    const std::string bytes = kA + kPatch;
    const ReleaseList list = ReadReleaseList(entries() + bundleKeys("1", "1 2p" + kBase, bytes));
    ASSERT_EQ(list.bundles.size(), 1u);
    const ListedBundle& bundle = list.bundles[0];
    EXPECT_EQ(bundle.number, 1);
    EXPECT_EQ(bundle.url, "http://h/bundle1");
    EXPECT_EQ(bundle.fromVersion, std::optional<std::string>("2.0.0.9"));
    EXPECT_EQ(bundle.digest.size, bytes.size());
    ASSERT_EQ(bundle.parts.size(), 2u);
    // Entries are numbered from 1 in the list but indexed from 0 here.
    EXPECT_EQ(bundle.parts[0].entry, 0u);
    EXPECT_EQ(bundle.parts[0].form, PartForm::File);
    EXPECT_EQ(bundle.parts[0].offset, 0u);
    EXPECT_EQ(Sha256Text(bundle.parts[0].digest.sha256), hexOf(kA));
    EXPECT_EQ(bundle.parts[1].entry, 1u);
    EXPECT_EQ(bundle.parts[1].form, PartForm::Patch);
    EXPECT_EQ(Sha256Text(*bundle.parts[1].base), kBase);
    // No key gives an offset: it is the sum of the sizes of the parts before, here 14, and 14 + 10
    // makes the bundle's 24 bytes.
    EXPECT_EQ(bundle.parts[1].offset, kA.size());
    EXPECT_EQ(bundle.parts[1].digest.size, kPatch.size());
}

// A malformed bundle is left out as a whole, and the count shows it. In the case of sizes that do
// not add up, the bundle declares 12 + 10 = 22 bytes while its only part has 12. The overlong URL
// has 9 + 251 = 260 characters.
TEST(ListBundles, OffersABundleOnlyWhenEveryKeyAndPartIsWellFormed)
{
    struct Case {
        const char* name;
        std::string keys;
        size_t offered;
    };
    const std::string both = kAz + kPatch;
    const Case cases[] = {
        {"a list without bundle keys has none", "", 0},
        {"the compressed form and a patch", bundleKeys("1", "1z 2p" + kBase, both), 1},
        {"for a client with none of the files", bundleKeys("0", "1z", kAz, ""), 1},
        {"two bundles, each read alone", bundleKeys("0", "1z", kAz, "") + bundleKeys("3", "1z 2p" + kBase, both), 2},
        {"sizes that do not add up", bundleKeys("1", "1z", both), 0},
        {"a part of an entry the list lacks", bundleKeys("1", "3z", kAz), 0},
        {"a form the entry does not offer", bundleKeys("1", "2z", kAz), 0},
        {"a patch from another base", bundleKeys("1", "2p" + std::string(64, 'f'), kPatch), 0},
        {"a patch base in capitals", bundleKeys("1", "2p" + std::string(64, 'E'), kPatch), 0},
        {"a patch with no version to start from", bundleKeys("0", "2p" + kBase, kPatch, ""), 0},
        {"the file itself without its size and hash", bundleKeys("1", "3", ""), 0},
        {"an entry twice", bundleKeys("1", "1z 1z", kAz + kAz), 0},
        {"two spaces between parts", bundleKeys("1", "1z  2p" + kBase, both), 0},
        {"no parts", bundleKeys("1", "", ""), 0},
        {"a part number with a leading zero", bundleKeys("1", "01z", kAz), 0},
        {"a bundle number with a leading zero", bundleKeys("01", "1z", kAz), 0},
        {"a size that is no number", "b1=http://h/x\r\nbs1=12a\r\nbh1=" + hexOf(kAz) + "\r\nbp1=1z\r\n", 0},
        {"a hash that is not 64 hex digits", "b1=http://h/x\r\nbs1=12\r\nbh1=" + hexOf(kAz).substr(1) + "\r\nbp1=1z\r\n",
         0},
        {"no URL", "bs1=12\r\nbh1=" + hexOf(kAz) + "\r\nbp1=1z\r\n", 0},
        {"a URL longer than a read keeps",
         "b1=http://h/" + std::string(251, 'x') + "\r\nbs1=12\r\nbh1=" + hexOf(kAz) + "\r\nbp1=1z\r\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadReleaseList(entries() + c.keys).bundles.size(), c.offered) << c.name;
}

// Every split of the bytes gives each part its own bytes, in order, and
// the same verdicts: a part is checked when its last byte is in.
TEST(ListBundles, TellsThePartsApartAndChecksEachHoweverTheBytesArrive)
{
    const std::string good = kAz + kPatch;
    std::string bad = good;
    // Changes the second byte of the patch and keeps the length, so the first part must still
    // match and only the second may fail.
    bad[kAz.size() + 1] ^= 1;
    const ReleaseList list = ReadReleaseList(entries() + bundleKeys("1", "1z 2p" + kBase, good));
    ASSERT_EQ(list.bundles.size(), 1u);
    for (const std::string& bytes : {good, bad})
        for (size_t piece = 1; piece <= bytes.size(); ++piece) {
            // The tracker keeps its position between calls, so each way of splitting starts with a
            // new one.
            BundleParts parts(list.bundles[0]);
            std::vector<std::string> seen(2);
            std::vector<BundleParts::Piece> pieces;
            for (size_t at = 0; at < bytes.size(); at += piece) {
                // Take must replace the contents of `pieces`, not add to them, or bytes would be
                // appended twice below. A call whose bytes cross offset 12 has to yield pieces for
                // both parts.
                ASSERT_TRUE(parts.Take(bytes.data() + at, std::min(piece, bytes.size() - at), pieces));
                for (const BundleParts::Piece& p : pieces) {
                    seen[p.part].append(p.bytes, p.count);
                    EXPECT_EQ(p.last, seen[p.part].size() == list.bundles[0].parts[p.part].digest.size);
                }
            }
            // Whole speaks only of the byte count: it holds for the damaged bytes too, and Matched
            // tells them apart.
            EXPECT_TRUE(parts.Whole());
            EXPECT_EQ(seen[0] + seen[1], bytes);
            EXPECT_TRUE(parts.Matched(0)) << piece;
            EXPECT_EQ(parts.Matched(1), bytes == good) << piece;
        }
}

TEST(ListBundles, RefusesBytesPastTheBundlesEnd)
{
    const ReleaseList list = ReadReleaseList(entries() + bundleKeys("1", "1z", kAz));
    ASSERT_EQ(list.bundles.size(), 1u);
    BundleParts parts(list.bundles[0]);
    std::vector<BundleParts::Piece> pieces;
    // A part that has not fully arrived does not match.
    EXPECT_FALSE(parts.Matched(0));
    const std::string more = kAz + "x";
    // Thirteen bytes for a bundle of 12 are refused as a whole. Nothing of them may be consumed,
    // since the next call delivers the bundle from its first byte and must succeed.
    EXPECT_FALSE(parts.Take(more.data(), more.size(), pieces));
    EXPECT_TRUE(parts.Take(kAz.data(), kAz.size(), pieces));
    EXPECT_TRUE(parts.Matched(0));
    EXPECT_FALSE(parts.Take("x", 1, pieces));
}

}  // namespace
