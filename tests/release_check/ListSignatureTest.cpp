// Which update lists carry the publisher's signature: only the bytes that
// were signed, with the signature as their last line.
#include "ListSignature.h"
#include "SignedLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace signed_lists;

namespace {

// `text` with its first `from` replaced by `to`; `from` must be there.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // EXPECT instead of ASSERT, because ASSERT can only return from a void function. The text then
    // comes back unchanged and the missing `from` is reported as a failure, so a case can't pass
    // by having edited nothing.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Changes the lowest bit of one byte, as 'V' (0x56) to 'W' (0x57), and keeps the length. `at` must
// be an index inside the text.
std::string FlippedBit(std::string text, size_t at)
{
    text[at] = static_cast<char>(text[at] ^ 0x01);
    return text;
}

struct Case {
    const char* name;
    std::string list;
    Refusal refusal;
};

}  // namespace

// The refusals form a ladder: Unsigned when no line has the exact key "Sig", SignatureNotLast when
// something follows that line, SignatureMalformed when its value can't be a signature, and
// SignatureInvalid when it is well formed but doesn't verify for these bytes and this key.
TEST(ListSignature, OnlyTheBytesThePublisherSignedPass)
{
    const std::string signatureLine = SignatureLine(kPublisherSignatureOf2010);
    // The signed bytes end where the signature line begins, so that line may end in CRLF, LF or
    // nothing, while a changed line ending further up breaks the signature. "sig=" doesn't count
    // as the key, although the list's other names are read in any letter case. The reordering goes
    // through files/TMP because renaming a.dll straight to b.exe would leave two of that name, and
    // the next replacement would undo the first.
    const Case cases[] = {
        {"the list as signed", kSigned2010, Refusal::None},
        {"its last line ending a bare LF", kRelease2010 + "Sig=" + kPublisherSignatureOf2010 + "\n", Refusal::None},
        {"no line ending after the signature", kRelease2010 + "Sig=" + kPublisherSignatureOf2010, Refusal::None},

        {"a byte flipped in the section name", FlippedBit(kSigned2010, 1), Refusal::SignatureInvalid},
        {"a byte flipped in a URL", FlippedBit(kSigned2010, kSigned2010.find("a.dll")), Refusal::SignatureInvalid},
        {"a line ending changed", Replaced(kSigned2010, "MaxF=2\r\n", "MaxF=2\n"), Refusal::SignatureInvalid},
        {"MaxF edited", Replaced(kSigned2010, "MaxF=2", "MaxF=1"), Refusal::SignatureInvalid},
        {"f1 edited", Replaced(kSigned2010, "files/a.dll", "files/evil.dll"), Refusal::SignatureInvalid},
        {"s1 edited", Replaced(kSigned2010, "s1=7", "s1=8"), Refusal::SignatureInvalid},
        {"h2 edited", Replaced(kSigned2010, "h2=da", "h2=db"), Refusal::SignatureInvalid},
        {"Ver edited", Replaced(kSigned2010, "Ver=2.0.1.0", "Ver=2.0.1.1"), Refusal::SignatureInvalid},
        {"Expires edited", Replaced(kSigned2010, "Expires=1900000000", "Expires=1999999999"),
         Refusal::SignatureInvalid},
        {"Expires removed", Replaced(kSigned2010, "Expires=1900000000\r\n", ""), Refusal::SignatureInvalid},
        {"a key added", Replaced(kSigned2010, "Ver=", "f3=http://evil.example/x.dll\r\nVer="),
         Refusal::SignatureInvalid},
        {"entries reordered",
         Replaced(Replaced(Replaced(kSigned2010, "files/a.dll", "files/TMP"), "files/b.exe", "files/a.dll"),
                  "files/TMP", "files/b.exe"),
         Refusal::SignatureInvalid},
        {"a byte flipped in the signature", Replaced(kSigned2010, "Sig=E8V", "Sig=E8W"), Refusal::SignatureInvalid},
        {"signed with another key", kRelease2010 + SignatureLine(kStrangerSignatureOf2010), Refusal::SignatureInvalid},
        {"the signature of another list by the same key", kRelease2010 + SignatureLine(kPublisherSignatureOf2009),
         Refusal::SignatureInvalid},

        {"the signature line removed", kRelease2010, Refusal::Unsigned},
        {"an empty list", "", Refusal::Unsigned},
        {"the key in other letter case", kRelease2010 + "sig=" + kPublisherSignatureOf2010 + "\r\n",
         Refusal::Unsigned},
        {"a line after the signature", kSigned2010 + "Extra=1\r\n", Refusal::SignatureNotLast},
        {"an empty line after the signature", kSigned2010 + "\r\n", Refusal::SignatureNotLast},
        {"the signature before Ver",
         Replaced(kRelease2010, "Ver=", signatureLine + "Ver="), Refusal::SignatureNotLast},

        {"a signature cut short", kRelease2010 + "Sig=" + kPublisherSignatureOf2010.substr(4) + "\r\n",
         Refusal::SignatureMalformed},
        {"a blank after the signature", kRelease2010 + "Sig=" + kPublisherSignatureOf2010 + " \r\n",
         Refusal::SignatureMalformed},
        {"an empty signature", kRelease2010 + "Sig=\r\n", Refusal::SignatureMalformed},
    };
    // Compares the names of the refusals as text, so that a failure prints words instead of enum
    // numbers.
    for (const Case& c : cases)
        EXPECT_EQ(RefusalName(CheckListSignature(c.list, kPublisherKey.c_str())), std::string(RefusalName(c.refusal)))
            << c.name;
}

// Runs the stranger's key both ways: it accepts the stranger's signature and refuses the
// publisher's. The outcome thus hangs on the key passed in, with no preference for kPublisherKey.
TEST(ListSignature, IsCheckedWithTheKeyBuiltIn)
{
    EXPECT_EQ(CheckListSignature(kRelease2010 + SignatureLine(kStrangerSignatureOf2010), kStrangerKey.c_str()),
              Refusal::None);
    EXPECT_EQ(CheckListSignature(kSigned2010, kStrangerKey.c_str()), Refusal::SignatureInvalid);
}

// While the publisher moves to a new key, the program knows the old and
// the new one.
TEST(ListSignature, AListSignedWithAnyOfTheKeysBuiltInPasses)
{
    // None of the lists here is signed with this key. It stands for a usable key that doesn't
    // match, so a pass in the table has to come from one of the other keys.
    const std::string successorKey = TAVRO_TEST_SUCCESSOR_KEY;
    const std::string byStranger = kRelease2010 + SignatureLine(kStrangerSignatureOf2010);
    struct KeysCase {
        const char* name;
        std::string keys;
        std::string list;
        Refusal refusal;
    };
    // Keys are separated by white space and one match among them is enough, wherever it stands. A
    // single entry that can't be decoded refuses the list even when the key after it would verify,
    // so a damaged key setting shows up as KeyUnusable. Blanks alone hold no key and give the same
    // refusal. A missing signature is reported ahead of a key that doesn't match.
    const KeysCase cases[] = {
        {"signed with the first of two", kPublisherKey + " " + successorKey, kSigned2010, Refusal::None},
        {"signed with the second of two", successorKey + " " + kPublisherKey, kSigned2010, Refusal::None},
        {"signed with neither", kPublisherKey + " " + successorKey, byStranger, Refusal::SignatureInvalid},
        {"signed with the one of three it is", kPublisherKey + " " + successorKey + " " + kStrangerKey, byStranger,
         Refusal::None},
        {"tabs and line breaks between them", "\t" + successorKey + "\r\n" + kPublisherKey + "\n", kSigned2010,
         Refusal::None},
        {"the old key left out", successorKey, kSigned2010, Refusal::SignatureInvalid},
        {"one of them no key", successorKey + " not-a-key " + kPublisherKey, kSigned2010, Refusal::KeyUnusable},
        {"white space alone", " \t", kSigned2010, Refusal::KeyUnusable},
        {"unsigned, whatever the keys", kPublisherKey + " " + successorKey, kRelease2010, Refusal::Unsigned},
    };
    for (const KeysCase& c : cases)
        EXPECT_EQ(RefusalName(CheckListSignature(c.list, c.keys.c_str())), std::string(RefusalName(c.refusal)))
            << c.name;
}

// Separates what decoding can refuse, KeyUnusable, from what only verification notices,
// SignatureInvalid. The list itself is correctly signed in each case, so the key alone causes the
// refusal.
TEST(ListSignature, AKeyThatIsNoPointRefusesEveryList)
{
    struct KeyCase {
        const char* name;
        std::string key;
        Refusal refusal;
    };
    // The key is 65 bytes, which base64 writes as 88 characters with one '=' at the end. Dropping
    // four characters loses three bytes. 'A' in place of the leading 'B' turns the first byte from
    // 0x04 into 0x00. The last character before '=' carries four bits of data and two spare ones;
    // 'B' sets a spare bit, so the text is no longer the one valid spelling. "AAAA" zeroes three
    // bytes in the middle, which leaves length and first byte right, and decoding therefore
    // accepts it.
    const KeyCase cases[] = {
        {"not base64", "not base64", Refusal::KeyUnusable},
        {"too short", kPublisherKey.substr(4), Refusal::KeyUnusable},
        {"not the uncompressed form's 0x04", "A" + kPublisherKey.substr(1), Refusal::KeyUnusable},
        {"bits beyond the last byte", kPublisherKey.substr(0, 86) + "B=", Refusal::KeyUnusable},
        // Only the platform can tell a point off the curve; it verifies nothing under it.
        {"off the curve", Replaced(kPublisherKey, kPublisherKey.substr(20, 4), "AAAA"), Refusal::SignatureInvalid},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(RefusalName(CheckListSignature(kSigned2010, c.key.c_str())), std::string(RefusalName(c.refusal)))
            << c.name;
}

// The uncompressed form is 0x04, then 32 bytes of X and 32 of Y. Checking bytes 0, 1 and 64 pins
// the marker and both ends of the coordinates, so a shifted or shortened result would show.
TEST(PublicKey, IsBase64OfTheUncompressedPoint)
{
    const auto key = DecodePublicKey(kPublisherKey.c_str());
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ((*key)[0], 0x04);
    EXPECT_EQ((*key)[1], 0x41);
    EXPECT_EQ((*key)[64], 0x1e);
    EXPECT_FALSE(DecodePublicKey("").has_value());
}
