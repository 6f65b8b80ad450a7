// A file's smaller forms turned back into the file, with forms made here by
// zstd's compressor: what comes out, and every way a form, its base or the
// output can fail, each with its own result and no output left behind.
#include "CFile.h"
#include "FileForms.h"
#include "MadeForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace made_forms;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Results are compared by name, so a failed check prints which result came instead of a bare enum
// value.
std::string Name(FormResult result) { return FormResultName(result); }

// Made on the first call and kept for the rest of the run, so the tests and table rows share one
// patch. Callers get a const reference; a row that needs a damaged patch changes a copy.
const std::string& Patch()
{
    static const std::string patch = Make(NewFile(), {&OldFile()});
    return patch;
}

const std::string& LargePatch()
{
    static const std::string patch = Make(LargeNewFile(), {&LargeOldFile()});
    return patch;
}

// With no base and the default options the frame declares its content size. Rows that need a frame
// without a declared size make their own, with the third option false.
const std::string& Compressed()
{
    static const std::string frame = Make(NewFile(), {});
    return frame;
}

// What the decoder wrote, kept in memory.
class Collected : public FormOutput {
public:
    // Accepts everything, so a decoder that stops while writing here stops for a reason in the
    // form or its size, not because of the output.
    bool Write(const char* bytes, size_t count) override
    {
        bytes_.append(bytes, count);
        return true;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

struct Decoded {
    FormResult result;
    std::string output;
    // The refused piece is counted whole, since the count grows before the decoder sees the piece.
    size_t taken;  // the form's bytes fed before the decoder said stop
};
// Feeds the form in slices of at most `piece` bytes, the last one possibly shorter, and stops at
// the first slice refused. `piece` must not be zero, or the loop would never advance. A null
// `base` decodes a plain compressed frame.
Decoded DecodeInPieces(const std::string& form, uint64_t size, const std::string* base, size_t piece,
                       unsigned windowLogMax = kFormWindowLogMax)
{
    Collected output;
    FormDecoder decoder(size, base ? base->data() : nullptr, base ? base->size() : 0, output, windowLogMax);
    size_t taken = 0;
    while (taken < form.size()) {
        const size_t count = std::min(piece, form.size() - taken);
        taken += count;
        if (!decoder.Take(form.data() + taken - count, count))
            break;
    }
    // Finish is asked after a refusal as well as after the last byte: Take only says stop, and
    // Finish names the reason.
    const FormResult result = decoder.Finish();
    // The decoder's own count must agree with what reached the output, for refused forms too.
    EXPECT_EQ(decoder.Written(), output.bytes().size());
    return {result, output.bytes(), taken};
}

}  // namespace

// The forms are what they claim to be: a patch is a small part of the
// file, which only its base makes possible; the file itself compresses
// not at all.
TEST(MadeForms, APatchIsSmallAndTheFileDoesNotCompress)
{
    EXPECT_LT(Patch().size(), NewFile().size() / 50);
    EXPECT_GT(Compressed().size(), NewFile().size());
}

TEST(FormDecoder, GivesTheSameFileWhateverPiecesTheFormComesIn)
{
    // Pieces of one byte break the form at every possible place, inside its headers as well as its
    // blocks, so the decoder has to carry its state across calls.
    for (const size_t piece : {size_t{1}, size_t{17}, size_t{4096}, size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        const Decoded patched = DecodeInPieces(Patch(), NewFile().size(), &OldFile(), piece);
        EXPECT_EQ(Name(patched.result), "Ok");
        EXPECT_TRUE(patched.output == NewFile());
        const Decoded decompressed = DecodeInPieces(Compressed(), NewFile().size(), nullptr, piece);
        EXPECT_EQ(Name(decompressed.result), "Ok");
        EXPECT_TRUE(decompressed.output == NewFile());
    }
}

// A frame that declares no size and goes on past the entry's size is
// stopped where it passes it: the rest of the form is never read, and not
// one byte past the size is written.
TEST(FormDecoder, StopsAtTheFirstBytePastTheSize)
{
    // The extra mebibyte follows NewFile's bytes, so whatever is written before the stop must be a
    // prefix of NewFile. With no size declared, only the decoded bytes can show that the frame is
    // too long.
    const std::string longer = Make(NewFile() + Noise(1024 * 1024, 4), {nullptr, true, false, 3});
    const Decoded decoded = DecodeInPieces(longer, NewFile().size(), nullptr, 1024);
    EXPECT_EQ(Name(decoded.result), "TooLong");
    // How much was written before the stop is left open; it may be less than the full size, but
    // never more.
    EXPECT_LE(decoded.output.size(), NewFile().size());
    EXPECT_TRUE(NewFile().compare(0, decoded.output.size(), decoded.output) == 0);
    EXPECT_LT(decoded.taken, longer.size());
}

// The window limit, at its edge: a window of 2^20 bytes is within a limit
// of 20, one an eighth larger is not.
TEST(FormDecoder, RefusesAWindowPastTheLimit)
{
    const std::string file = Noise(64 * 1024, 3);
    const std::string frame = Make(file, {nullptr, true, false, 3});
    // The descriptor holds an exponent above its low three bits and eighths in them. 10 << 3 gives
    // 2^(10+10) = 1048576 bytes, exactly the limit of 20; with the low bit set it gives 1048576 +
    // 131072 = 1179648, just past it. Only the header differs between the two frames.
    const Decoded within = DecodeInPieces(WithWindowDescriptor(frame, 10 << 3), file.size(), nullptr, 4096, 20);
    EXPECT_EQ(Name(within.result), "Ok");
    EXPECT_TRUE(within.output == file);
    const Decoded past = DecodeInPieces(WithWindowDescriptor(frame, (10 << 3) | 1), file.size(), nullptr, 4096, 20);
    EXPECT_EQ(Name(past.result), "WindowTooLarge");
    // The window is refused from the frame's header, before any block is decoded, so nothing
    // reaches the output.
    EXPECT_TRUE(past.output.empty());
}

TEST(FormDecoder, StopsWhenTheOutputRefusesBytes)
{
    class Refusing : public FormOutput {
    public:
        bool Write(const char*, size_t) override { return false; }
    } output;
    FormDecoder decoder(NewFile().size(), nullptr, 0, output);
    EXPECT_FALSE(decoder.Take(Compressed().data(), Compressed().size()));
    // Asked twice because the result has to stay the same once the decoder has stopped.
    EXPECT_EQ(Name(decoder.Finish()), "CannotWrite");
    EXPECT_EQ(Name(decoder.Finish()), "CannotWrite");
}

namespace {

// None sends the row through DecompressFile; every other value goes through ApplyPatch. Missing
// passes a base path at which no file was written.
enum class Base { None, Old, LargeOld, Stranger, Missing };

// Form and entry are functions rather than values, so the large strings are made when a row runs
// and not while the table is being set up.
struct FormCase {
    const char* name;
    std::function<std::string()> form;  // nullptr: no form file at all
    Base base;
    std::function<FileDigest()> entry;  // what the list names of the file
    FormResult expected;
};

FileDigest NewEntry() { return DigestOf(NewFile()); }
FileDigest LargeNewEntry() { return DigestOf(LargeNewFile()); }

// Takes its string by value, so the shared forms and files stay as they are. The exclusive or
// flips one bit, so the byte always changes while the length does not; a position past the end
// throws instead of writing there.
std::string Flipped(std::string bytes, size_t at)
{
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x40);
    return bytes;
}

// Entries differ from the file in one respect each: for a file of n bytes, substr(1) makes an
// entry of n - 1 and gives TooLong, an added "x" makes n + 1 and gives TooShort, and a flipped
// byte keeps n and gives HashMismatch. A wrong base is Corrupt when the frame has a checksum;
// without one, only the entry's hash can tell. Names become test names, so they must be unique and
// use only letters, digits and underscores.
const FormCase kFormCases[] = {
    {"a_compressed_file_is_decoded", Compressed, Base::None, NewEntry, FormResult::Ok},
    {"a_compressed_file_that_declares_no_size_is_decoded",
     [] { return Make(NewFile(), {nullptr, true, false}); }, Base::None, NewEntry, FormResult::Ok},
    {"a_patch_is_applied_to_its_base", Patch, Base::Old, NewEntry, FormResult::Ok},
    {"a_patch_without_a_checksum_is_applied_to_its_base",
     [] { return Make(NewFile(), {&OldFile(), false}); }, Base::Old, NewEntry, FormResult::Ok},
    {"an_empty_file_comes_from_an_empty_frame", [] { return Make("", {}); }, Base::None,
     [] { return DigestOf(""); }, FormResult::Ok},

    {"a_large_patched_file_is_hashed_behind_its_writing", LargePatch, Base::LargeOld, LargeNewEntry, FormResult::Ok},

    {"a_patch_against_another_base_fails_its_checksum", Patch, Base::Stranger, NewEntry, FormResult::Corrupt},
    {"a_patch_against_another_base_without_a_checksum_fails_the_hash",
     [] { return Make(NewFile(), {&OldFile(), false}); }, Base::Stranger, NewEntry, FormResult::HashMismatch},
    {"a_patch_applied_without_its_base_is_corrupt", Patch, Base::None, NewEntry, FormResult::Corrupt},
    {"a_patch_whose_base_is_missing", Patch, Base::Missing, NewEntry, FormResult::BaseUnreadable},
    {"a_missing_form", nullptr, Base::None, NewEntry, FormResult::FormUnreadable},

    {"a_frame_declaring_more_than_the_entry", Compressed, Base::None,
     [] { return DigestOf(NewFile().substr(1)); }, FormResult::TooLong},
    {"a_frame_declaring_no_size_going_past_the_entry",
     [] { return Make(NewFile(), {nullptr, true, false}); }, Base::None,
     [] { return DigestOf(NewFile().substr(1)); }, FormResult::TooLong},
    {"a_patch_giving_more_than_the_entry", Patch, Base::Old,
     [] { return DigestOf(NewFile().substr(1)); }, FormResult::TooLong},
    {"a_frame_declaring_less_than_the_entry", Compressed, Base::None,
     [] { return DigestOf(NewFile() + "x"); }, FormResult::TooShort},
    {"a_frame_declaring_no_size_ending_before_the_entry",
     [] { return Make(NewFile(), {nullptr, true, false}); }, Base::None,
     [] { return DigestOf(NewFile() + "x"); }, FormResult::TooShort},
    {"the_right_size_with_other_bytes", Compressed, Base::None,
     [] { return DigestOf(Flipped(NewFile(), 0)); }, FormResult::HashMismatch},
    {"a_large_file_with_its_last_byte_other", LargePatch, Base::LargeOld,
     [] { return DigestOf(Flipped(LargeNewFile(), LargeNewFile().size() - 1)); }, FormResult::HashMismatch},
    {"a_large_patch_cut_in_half", [] { return LargePatch().substr(0, LargePatch().size() / 2); }, Base::LargeOld,
     LargeNewEntry, FormResult::Corrupt},

    {"a_frame_cut_short", [] { return Compressed().substr(0, Compressed().size() - 1); }, Base::None, NewEntry,
     FormResult::Corrupt},
    {"a_patch_cut_in_half", [] { return Patch().substr(0, Patch().size() / 2); }, Base::Old, NewEntry,
     FormResult::Corrupt},
    {"a_patch_with_a_byte_changed", [] { return Flipped(Patch(), Patch().size() / 2); }, Base::Old, NewEntry,
     FormResult::Corrupt},
    {"a_frame_followed_by_another", [] { return Compressed() + Make("", {}); }, Base::None, NewEntry,
     FormResult::Corrupt},
    {"a_frame_followed_by_a_byte", [] { return Compressed() + "x"; }, Base::None, NewEntry, FormResult::Corrupt},
    {"the_file_itself", [] { return NewFile(); }, Base::None, NewEntry, FormResult::Corrupt},
    {"an_empty_form", [] { return std::string(); }, Base::None, NewEntry, FormResult::Corrupt},
    {"a_header_alone", [] { return Compressed().substr(0, 6); }, Base::None, NewEntry, FormResult::Corrupt},

    {"a_window_of_a_gibibyte",
     [] { return WithWindowDescriptor(Make(NewFile(), {nullptr, true, false}), 20 << 3); }, Base::None, NewEntry,
     FormResult::WindowTooLarge},
};

class FormTable : public testing::TestWithParam<FormCase> {};

}  // namespace

// Each row gets a fresh directory in which the output does not exist yet, so an output found after
// a failure was left there by the call under test.
TEST_P(FormTable, GivesTheFileOrSaysWhyNotAndLeavesNoOutput)
{
    const FormCase& row = GetParam();
    TempDir dir;
    const std::string form = dir / "file.form";
    // An empty function writes no file at all, which gives FormUnreadable. A function returning an
    // empty string does write a file, of zero bytes, and that form is Corrupt.
    if (row.form)
        WriteFile(form, row.form());
    const std::string output = dir / "file.new";
    const FileDigest entry = row.entry();

    FormResult result;
    if (row.base == Base::None) {
        result = DecompressFile(form.c_str(), entry, output.c_str());
    } else {
        const std::string base = dir / "file.old";
        // For Missing, the path is still handed to ApplyPatch below, which must report the base
        // and not the form.
        if (row.base != Base::Missing)
            WriteFile(base, row.base == Base::Old        ? OldFile()
                            : row.base == Base::LargeOld ? LargeOldFile()
                                                         : StrangerFile());
        result = ApplyPatch(form.c_str(), base.c_str(), entry, output.c_str());
    }

    EXPECT_EQ(Name(result), Name(row.expected));
    if (row.expected == FormResult::Ok) {
        // The digest is taken again from the file on disk, so this checks what was written and not
        // only what the call reported.
        EXPECT_TRUE(DigestOf(ReadFile(output)) == entry);
    } else {
        EXPECT_FALSE(Exists(output));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FormTable, testing::ValuesIn(kFormCases),
                         [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// The output is a new file of this call's own: what stood at its name is
// taken away, never written into; where none can be made, nothing is.
TEST(FileForms, TheOutputIsANewFile)
{
    TempDir dir;
    const std::string form = dir / "file.form";
    WriteFile(form, Compressed());
    const std::string output = dir / "file.new";
    // Old content of another kind: if any of it remained past the new file's end, the comparison
    // below would fail.
    WriteFile(output, std::string(3 * 1024 * 1024, 'o'));
    EXPECT_EQ(Name(DecompressFile(form.c_str(), NewEntry(), output.c_str())), "Ok");
    EXPECT_TRUE(ReadFile(output) == NewFile());

    // The form is the one that has just decoded well, so only the absent directory can cause this
    // failure.
    const std::string nowhere = dir / "no-such-directory/file.new";
    EXPECT_EQ(Name(DecompressFile(form.c_str(), NewEntry(), nowhere.c_str())), "CannotWrite");
}
