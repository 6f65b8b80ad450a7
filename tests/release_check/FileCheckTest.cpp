// Each file against what its list entry says of it: the entry's size and
// hash, checked while the bytes arrive.
#include "CFile.h"
#include "ExpectedFile.h"
#include "FileCheck.h"
#include "SignedLists.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace signed_lists;

namespace {

// The SHA-256 of kNewA, whose size NewA gives as "7"; if that text changes, both must change with
// it.
const char kHashOfNewA[] = "1256662690f0e3fa53587429fe709da998f517874fb27d8352f2d5808d52bf38";

// Comparing names makes a failed expectation print the refusal in words.
std::string Name(Refusal refusal) { return RefusalName(refusal); }

// An entry's values seen in `size` and `hash`, as a list's are seen in its
// bytes; both outlive the check.
EntryValues valuesOf(const std::optional<CString>& size, const std::optional<CString>& hash)
{
    // An absent value stays absent and does not become empty text: CheckEntry calls an empty size
    // malformed, but accepts a missing one when there is no key.
    const auto view = [](const std::optional<CString>& text) {
        return text ? std::optional<std::string_view>(text->str()) : std::nullopt;
    };
    return {view(size), view(hash)};
}

ExpectedFile NewA(bool size, bool hash)
{
    // The temporary CStrings live until the end of the whole return expression, so the views into
    // them are still valid while CheckEntry runs. The empty key lets an entry without size or hash
    // through; with a key it would be refused as EntryUnchecked.
    return CheckEntry(valuesOf(size ? std::optional<CString>("7") : std::nullopt,
                               hash ? std::optional<CString>(kHashOfNewA) : std::nullopt),
                      "")
        .expected;
}

// What a list names of `body`: its size and SHA-256.
ExpectedFile Listed(const std::string& body)
{
    crypto::Sha256 whole;
    whole.Update(body.data(), body.size());
    return {body.size(), whole.Finish()};
}

// `size` bytes that repeat only every 251.
std::string Patterned(size_t size)
{
    std::string body(size, '\0');
    // 7 and 251 have no common factor, so the values run through all of 0 to 250 before they
    // repeat. Pieces of 4096 bytes start 80 steps apart in that cycle, so neighbouring pieces
    // differ and a swapped or repeated one changes the hash.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 % 251);
    return body;
}

// Large enough to be hashed behind its transfer, and not in whole views.
std::string LargeBody() { return Patterned(FileCheck::kHashBehindBytes + 1024 * 1024 + 3); }

std::string WithBitFlipped(std::string body, size_t at)
{
    // The size stays the same, so only the hash can notice the change.
    body[at] = static_cast<char>(body[at] ^ 0x01);
    return body;
}

// The body fed in pieces of `piece` bytes, as a transfer would; the
// verdict, and how many bytes were taken before the check said stop.
struct Fed {
    Refusal refusal;
    // Counts accepted pieces only; the piece that was refused is left out.
    size_t taken;
};
Fed Feed(const ExpectedFile& expected, const std::string& body, size_t piece)
{
    FileCheck check(expected);
    size_t taken = 0;
    // An empty body never enters the loop, so Finish alone has to find it too short.
    while (taken < body.size()) {
        const size_t count = std::min(piece, body.size() - taken);
        if (!check.Take(body.data() + taken, count))
            break;
        taken += count;
    }
    return {check.Finish(), taken};
}

}  // namespace

TEST(FileCheck, AFileMustHaveTheListedSizeAndHash)
{
    std::string flipped = kNewA;
    // Changes a single bit and keeps the size, so the entry with a size alone accepts these bytes.
    flipped[2] = static_cast<char>(flipped[2] ^ 0x20);
    struct Case {
        const char* name;
        ExpectedFile expected;
        std::string body;
        Refusal refusal;
    };
    // Where a size is listed, a wrong length is reported as such and not as a hash mismatch. With
    // a hash alone there is no length to compare, so the longer body fails by its hash.
    const Case cases[] = {
        {"the listed bytes", NewA(true, true), kNewA, Refusal::None},
        {"one byte longer", NewA(true, true), kNewA + "x", Refusal::FileTooLong},
        {"one byte shorter", NewA(true, true), kNewA.substr(1), Refusal::FileTooShort},
        {"nothing at all", NewA(true, true), "", Refusal::FileTooShort},
        {"one bit flipped", NewA(true, true), flipped, Refusal::FileHashMismatch},
        {"another file of the same size", NewA(true, true), kNewB, Refusal::FileHashMismatch},
        {"a size alone: longer", NewA(true, false), kNewA + "x", Refusal::FileTooLong},
        {"a size alone: the size", NewA(true, false), flipped, Refusal::None},
        {"a hash alone: flipped", NewA(false, true), flipped, Refusal::FileHashMismatch},
        {"a hash alone: longer", NewA(false, true), kNewA + "x", Refusal::FileHashMismatch},
        {"neither: anything goes", NewA(false, false), "anything", Refusal::None},
        {"an empty file", CheckEntry(valuesOf(CString("0"), CString("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")), "").expected,
         "", Refusal::None},
    };
    // The verdict must not depend on how the bytes are cut; 1000 is more than any of these bodies,
    // so that round hands over the whole body at once.
    for (const Case& c : cases)
        for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}})
            EXPECT_EQ(Name(Feed(c.expected, c.body, piece).refusal), Name(c.refusal)) << c.name << ", pieces of " << piece;
}

// A body in many pieces, and a change in any one of them: the digest is
// that of the whole body in order.
TEST(FileCheck, HashesEveryPieceInOrder)
{
    // 300000 is a multiple of neither 7 nor 4096, so those rounds end in a short piece, of 1 and
    // 992 bytes.
    const std::string body = Patterned(300000);
    const ExpectedFile expected = Listed(body);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
        EXPECT_EQ(Name(Feed(expected, body, piece).refusal), Name(Refusal::None)) << "pieces of " << piece;
        for (size_t at : {size_t{0}, body.size() / 2, body.size() - 1}) {
            EXPECT_EQ(Name(Feed(expected, WithBitFlipped(body, at), piece).refusal), Name(Refusal::FileHashMismatch))
                << "byte " << at << ", pieces of " << piece;
        }
    }
}

// A large file as a transfer stores it: each piece taken, written, and
// said to be stored, so that its hash is computed behind, from the file.
struct StoredFile {
    Refusal refusal;
    // Kept apart from the verdict because a transfer cut short does not pass, although nothing was
    // refused.
    bool passed;
};
StoredFile Store(const ExpectedFile& expected, const std::string& body, size_t piece, const std::string& path,
                 bool complete = true)
{
    FileCheck check(expected);
    CFile file;
    // Every run reuses the same path, so modeCreate has to empty the file that the previous run
    // left.
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    // With complete false no piece starts in the second half of the body, which leaves the file
    // about half written.
    for (size_t at = 0; at < body.size() && (complete || at < body.size() / 2); at += piece) {
        const size_t count = std::min(piece, body.size() - at);
        if (!check.Take(body.data() + at, count))
            break;
        EXPECT_TRUE(file.Write(body.data() + at, count));
        // The second argument is the running total in the file, not the size of this piece. A
        // refused piece is neither written nor reported.
        check.Stored(path.c_str(), at + count);
    }
    EXPECT_TRUE(file.Close());
    // Asked in a statement of its own because the braces below are evaluated from left to right,
    // which would put Verdict() before Passed().
    const bool passed = check.Passed(complete);
    return {check.Verdict(), passed};
}


TEST(FileCheck, ALargeFileIsJudgedByTheBytesItStored)
{
    const testsupport::TempDir dir;
    const std::string path = dir / "large.part";
    const std::string body = LargeBody();
    struct Case {
        const char* name;
        std::string body;
        Refusal refusal;
    };
    // Dropping the first byte also shifts all the others, yet the expected refusal is the length
    // and not the hash.
    const Case cases[] = {
        {"the listed bytes", body, Refusal::None},
        {"the first byte changed", WithBitFlipped(body, 0), Refusal::FileHashMismatch},
        {"a byte in the middle changed", WithBitFlipped(body, body.size() / 2), Refusal::FileHashMismatch},
        {"the last byte changed", WithBitFlipped(body, body.size() - 1), Refusal::FileHashMismatch},
        {"one byte shorter", body.substr(1), Refusal::FileTooShort},
        {"one byte longer", body + "x", Refusal::FileTooLong},
    };
    for (const Case& c : cases)
        for (size_t piece : {size_t{4097}, size_t{65536}, size_t{3 * 1024 * 1024}}) {
            // Pieces of 4097 bytes keep the piece ends off the 4 KiB boundaries that the
            // 65536-byte pieces fall on.
            const StoredFile stored = Store(Listed(body), c.body, piece, path);
            EXPECT_EQ(Name(stored.refusal), Name(c.refusal)) << c.name << ", pieces of " << piece;
            EXPECT_EQ(stored.passed, c.refusal == Refusal::None) << c.name << ", pieces of " << piece;
        }
}

// A transfer that fails half way is no file to judge; the check lets go
// of the file, which can then be removed.
TEST(FileCheck, ALargeFileCutShortIsLetGoUnjudged)
{
    const testsupport::TempDir dir;
    const std::string path = dir / "large.part";
    const std::string body = LargeBody();
    const StoredFile stored = Store(Listed(body), body, 65536, path, false);
    EXPECT_FALSE(stored.passed);
    // No refusal is recorded for an incomplete transfer, so the verdict alone does not tell that
    // the file is good; Passed() does.
    EXPECT_EQ(Name(stored.refusal), Name(Refusal::None));
    EXPECT_TRUE(CFile::Remove(path.c_str()));
}

TEST(FileCheck, StopsTheTransferAtThePieceThatPassesTheSize)
{
    const ExpectedFile size100 = CheckEntry(valuesOf(CString("100"), std::nullopt), "").expected;
    // Three pieces of 30 make 90; the fourth would reach 120, beyond 100, and is refused whole.
    EXPECT_EQ(Feed(size100, std::string(1000000, 'x'), 30).taken, 90u);
    // The first 100 bytes fit exactly and the one left over is refused; in the next line nothing
    // is left over, so the limit itself is allowed.
    EXPECT_EQ(Feed(size100, std::string(101, 'x'), 100).taken, 100u);
    EXPECT_EQ(Feed(size100, std::string(100, 'x'), 100).taken, 100u);

    FileCheck check(size100);
    EXPECT_FALSE(check.Take(std::string(101, 'x').data(), 101));
    // An empty piece adds nothing to the size, so this refusal can only come from the earlier one.
    EXPECT_FALSE(check.Take("", 0)) << "once refused, it stays refused";
    EXPECT_EQ(check.Finish(), Refusal::FileTooLong);
    EXPECT_EQ(check.Finish(), Refusal::FileTooLong);
}

TEST(FileCheck, AskedTwiceGivesTheSameAnswer)
{
    FileCheck check(NewA(true, true));
    check.Take(kNewA.data(), kNewA.size());
    // The test above asks twice after a refusal; here the bytes match, so the repeated answer is
    // one that depended on the finished hash.
    EXPECT_EQ(check.Finish(), Refusal::None);
    EXPECT_EQ(check.Finish(), Refusal::None);
}

TEST(ListEntry, NamesASizeInDecimalAndALowerCaseSha256)
{
    struct Case {
        const char* name;
        std::optional<CString> size;
        std::optional<CString> hash;
        Refusal withKey;
        Refusal withoutKey;
    };
    const CString hash = kHashOfNewA;
    // 18446744073709551615 is the largest 64-bit value, and one more must be refused instead of
    // wrapping to 0. The last row has a bad hash and no size: malformed takes precedence over
    // unchecked, even with a key.
    const Case cases[] = {
        {"both", CString("7"), hash, Refusal::None, Refusal::None},
        {"the largest size", CString("18446744073709551615"), hash, Refusal::None, Refusal::None},
        {"no size", std::nullopt, hash, Refusal::EntryUnchecked, Refusal::None},
        {"no hash", CString("7"), std::nullopt, Refusal::EntryUnchecked, Refusal::None},
        {"neither", std::nullopt, std::nullopt, Refusal::EntryUnchecked, Refusal::None},
        {"an empty size", CString(""), hash, Refusal::EntryMalformed, Refusal::EntryMalformed},
        {"a negative size", CString("-7"), hash, Refusal::EntryMalformed, Refusal::EntryMalformed},
        {"a size too large", CString("18446744073709551616"), hash, Refusal::EntryMalformed, Refusal::EntryMalformed},
        {"a size in hex", CString("0x7"), hash, Refusal::EntryMalformed, Refusal::EntryMalformed},
        {"an upper-case hash", CString("7"), CString("1256662690F0E3FA53587429FE709DA998F517874FB27D8352F2D5808D52BF38"),
         Refusal::EntryMalformed, Refusal::EntryMalformed},
        {"a hash one digit short", CString("7"), hash.Mid(1), Refusal::EntryMalformed, Refusal::EntryMalformed},
        {"a hash one digit long", CString("7"), hash + "0", Refusal::EntryMalformed, Refusal::EntryMalformed},
        {"a hash that is no hex", CString("7"), CString(std::string(64, 'g')), Refusal::EntryMalformed,
         Refusal::EntryMalformed},
        {"a malformed hash and no size", std::nullopt, CString("x"), Refusal::EntryMalformed, Refusal::EntryMalformed},
    };
    for (const Case& c : cases) {
        // With a publisher key both values are required; without one a missing value is accepted,
        // but a malformed one is refused either way.
        EXPECT_EQ(Name(CheckEntry(valuesOf(c.size, c.hash), kPublisherKey.c_str()).refusal), Name(c.withKey)) << c.name;
        EXPECT_EQ(Name(CheckEntry(valuesOf(c.size, c.hash), "").refusal), Name(c.withoutKey)) << c.name;
    }
    const ExpectedFile parsed = CheckEntry(valuesOf(CString("7"), hash), "").expected;
    EXPECT_EQ(parsed.size, std::optional<uint64_t>(7));
    ASSERT_TRUE(parsed.sha256.has_value());
    // The 64 digits become 32 bytes in reading order: the leading "12" is byte 0 and the closing
    // "38" is byte 31.
    EXPECT_EQ((*parsed.sha256)[0], 0x12);
    EXPECT_EQ((*parsed.sha256)[31], 0x38);
}
