/*
 * Makes the smaller forms of a file, judges whether they save enough, and decodes a form again to
 * check it. CompressedForm and PatchForm share Frame, which builds one zstd frame in memory, so
 * the file, the base and the result are all held whole. DecodedForm sends a form through
 * FormDecoder into an output that keeps a running hash alone, and compares that with the file's
 * digest. ListWithServedForms adds the compressed forms worth having to a release's list.
 */
#include "FormMaking.h"

#include "Crypto.h"
#include "ReleaseTexts.h"
#include "TreeVersions.h"

#include <zstd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace release_server {

namespace {

// Lets unique_ptr free the compressor when Check throws halfway through Frame.
struct FreeContext {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

// zstd returns sizes and error codes in the same size_t, so this serves both for setting
// parameters and for the size of a finished frame.
void Check(size_t status)
{
    if (ZSTD_isError(status))
        throw std::runtime_error(std::string("zstd cannot make the form: ") + ZSTD_getErrorName(status));
}

// One frame of `file`; against `base` when it is given.
std::string Frame(const std::string& file, const std::string* base)
{
    const std::unique_ptr<ZSTD_CCtx, FreeContext> context(ZSTD_createCCtx());
    if (!context)
        throw std::runtime_error("zstd cannot make the form: no memory for its compressor");
    ZSTD_CCtx* cctx = context.get();
    Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kFormLevel));
    Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1));
    Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1));
    // One worker thread, as zstd's command compresses: in the caller's
    // thread the optimal parser (levels 16 and up) takes long-distance
    // matches only as candidates, and keeps none into a base of 128 MiB
    // or more, where a worker is handed them as matches.
    if (ZSTD_cParam_getBounds(ZSTD_c_nbWorkers).upperBound >= 1)
        Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, 1));
    if (base != nullptr) {
        // The window is widened for a patch alone; without a base the level's own choice stands.
        Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog,
                                     static_cast<int>(PatchWindowLog(base->size(), file.size()))));
        Check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1));
        // zstd refers to the base without copying it, and for the next frame only, so the base
        // must stay unchanged until ZSTD_compress2 returns.
        Check(ZSTD_CCtx_refPrefix(cctx, base->data(), base->size()));
    }
    // The bound is the largest a frame of this input can become, so the output cannot run out of
    // room; it is cut to the real size afterwards.
    std::string frame(ZSTD_compressBound(file.size()), '\0');
    const size_t made = ZSTD_compress2(cctx, frame.data(), frame.size(), file.data(), file.size());
    // Must come before the resize: an error code read as a size would be enormous.
    Check(made);
    frame.resize(made);
    return frame;
}

// The decoded bytes, counted and hashed, kept nowhere.
class HashedOutput : public FormOutput {
public:
    bool Write(const char* bytes, size_t count) override
    {
        hash_.Update(bytes, count);
        return true;
    }
    std::optional<crypto::Sha256Digest> Digest() { return hash_.Finish(); }

private:
    crypto::Sha256 hash_;
};

}  // namespace

std::string CompressedForm(const std::string& file)
{
    return Frame(file, nullptr);
}

std::string PatchForm(const std::string& base, const std::string& file)
{
    return Frame(file, &base);
}

// A size equal to a power of two takes the next one: for 1000 and 1024 bytes, 2^10 is not above
// 1024, so the result is 11, while 1000 and 1023 give 10. The cap wins over covering the larger
// file.
unsigned PatchWindowLog(uint64_t baseSize, uint64_t fileSize)
{
    const uint64_t larger = std::max(baseSize, fileSize);
    unsigned windowLog = 10;
    while (windowLog < kFormWindowLogMax && (uint64_t{1} << windowLog) <= larger)
        ++windowLog;
    return windowLog;
}

// For a file of 1000 bytes a form of 900 is offered and one of 901 is not. The first test keeps
// the unsigned subtraction from wrapping when the form is larger than the file.
bool CompressedWorthOffering(uint64_t formSize, uint64_t fileSize)
{
    // Saves at least a tenth: fileSize - formSize >= fileSize / 10.
    return formSize <= fileSize && (fileSize - formSize) * 10 >= fileSize && fileSize > 0;
}

// For a file of 1000 bytes a patch of 499 is offered and one of 500 is not; an empty file gets
// none, as 0 is not less than 0.
bool PatchWorthOffering(uint64_t formSize, uint64_t fileSize)
{
    return formSize * 2 < fileSize;
}

FormResult DecodedForm(const std::string& form, const std::string* base, const FileDigest& expected)
{
    HashedOutput output;
    FormResult result;
    {
        FormDecoder decoder(expected.size, base ? base->data() : nullptr, base ? base->size() : 0, output);
        decoder.Take(form.data(), form.size());
        result = decoder.Finish();
    }
    // The decoder's own reason goes out before the hash is looked at, so HashMismatch from here
    // means that decoding itself succeeded.
    if (result != FormResult::Ok)
        return result;
    const std::optional<crypto::Sha256Digest> digest = output.Digest();
    return digest && *digest == expected.sha256 ? FormResult::Ok : FormResult::HashMismatch;
}

update_list::UpdateList ListWithServedForms(const Release& release, std::vector<ServedForm>& forms)
{
    update_list::UpdateList list = ReleaseList(release);
    for (size_t i = 0; i < release.fileNames.size(); ++i) {
        const std::string& name = release.fileNames[i];
        const std::string path = (std::filesystem::path(release.directory) / name).string();
        const std::optional<std::string> bytes = ReadRegularFile(path);
        // The list's entries are matched to the file names by index, so both must keep one order.
        // The bytes are compared with the hash the list already names, because a form made from
        // other bytes would decode into a file the list does not describe.
        if (!bytes || update_list::HexOf(DigestOfBytes(*bytes).sha256) != *list.files[i].sha256)
            throw std::runtime_error(path + " changed while it was read: serve the release again");
        std::string form = CompressedForm(*bytes);
        const std::string url = FileUrl(release, CompressedFormName(name));
        // A file whose form is passed over stays in the list, just without that form.
        if (!CompressedWorthOffering(form.size(), bytes->size()) || url.size() > kLongestListValue)
            continue;
        // Described before the form is moved into `forms` below, which leaves the string without
        // its bytes.
        const update_list::ListedFile described = update_list::DescribedFile(url, form);
        list.files[i].forms.push_back({url, *described.size, *described.sha256, ""});
        forms.push_back({FilePath(release, CompressedFormName(name)), std::move(form)});
    }
    return list;
}

std::string CompressedFormName(const std::string& fileName)
{
    return fileName + ".zst";
}

std::string PatchFormName(const std::string& fileName, const std::string& baseSha256)
{
    return fileName + "." + baseSha256 + ".patch";
}

}  // namespace release_server
