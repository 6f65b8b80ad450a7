#include "FileForms.h"

#include "CFile.h"
#include "Crypto.h"
#include "FileCheck.h"
#include "FileView.h"
#include "StoredFileHash.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// A frame header is at most this long (ZSTD_FRAMEHEADERSIZE_MAX, which
// zstd.h declares only for static linking).
constexpr size_t kFrameHeaderMax = 18;
constexpr unsigned char kFrameMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};  // ZSTD_MAGICNUMBER, little-endian

// How much of the form is mapped at a time.
constexpr uint64_t kFormStep = 1024 * 1024;

FormResult ResultOfError(size_t code)
{
    switch (ZSTD_getErrorCode(code)) {
    case ZSTD_error_frameParameter_windowTooLarge:
        return FormResult::WindowTooLarge;
    case ZSTD_error_memory_allocation:
        return FormResult::OutOfMemory;
    default:
        return FormResult::Corrupt;
    }
}

}  // namespace

const char* FormResultName(FormResult result)
{
    switch (result) {
    case FormResult::Ok: return "Ok";
    case FormResult::FormUnreadable: return "FormUnreadable";
    case FormResult::BaseUnreadable: return "BaseUnreadable";
    case FormResult::Corrupt: return "Corrupt";
    case FormResult::WindowTooLarge: return "WindowTooLarge";
    case FormResult::TooLong: return "TooLong";
    case FormResult::TooShort: return "TooShort";
    case FormResult::HashMismatch: return "HashMismatch";
    case FormResult::OutOfMemory: return "OutOfMemory";
    case FormResult::CannotWrite: return "CannotWrite";
    }
    return "?";
}

struct FormDecoder::State {
    uint64_t size;
    const char* base;
    size_t baseLength;
    FormOutput& output;
    unsigned windowLogMax;

    ZSTD_DCtx* dctx = nullptr;
    // The frame's first bytes, held until its header can be judged: zstd
    // allocates the window as soon as it has read the header.
    std::vector<char> header;
    bool started = false;
    bool frameEnded = false;
    std::optional<FormResult> failure;
    std::optional<FormResult> answer;
    uint64_t written = 0;
    std::vector<char> buffer;

    State(uint64_t size, const char* base, size_t baseLength, FormOutput& output, unsigned windowLogMax)
        : size(size), base(base), baseLength(baseLength), output(output), windowLogMax(windowLogMax)
    {
    }
    ~State() { ZSTD_freeDCtx(dctx); }

    bool Fail(FormResult result)
    {
        failure = result;
        return false;
    }

    // Judges the header in `header`, then starts a decoder bounded by it.
    bool Start()
    {
        started = true;
        if (header.size() < sizeof kFrameMagic || !std::equal(kFrameMagic, kFrameMagic + 4,
                                                              reinterpret_cast<const unsigned char*>(header.data())))
            return Fail(FormResult::Corrupt);
        const unsigned long long declared = ZSTD_getFrameContentSize(header.data(), header.size());
        if (declared == ZSTD_CONTENTSIZE_ERROR)
            return Fail(FormResult::Corrupt);
        if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != size)
            return Fail(declared > size ? FormResult::TooLong : FormResult::TooShort);
        dctx = ZSTD_createDCtx();
        if (dctx == nullptr)
            return Fail(FormResult::OutOfMemory);
        const size_t window = ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, static_cast<int>(windowLogMax));
        if (ZSTD_isError(window))
            return Fail(FormResult::WindowTooLarge);
        if (base != nullptr && baseLength > 0) {
            const size_t prefix = ZSTD_DCtx_refPrefix(dctx, base, baseLength);
            if (ZSTD_isError(prefix))
                return Fail(ResultOfError(prefix));
        }
        buffer.resize(ZSTD_DStreamOutSize());
        return Decode(header.data(), header.size());
    }

    // Feeds `count` bytes (none: only what the decoder holds back) and
    // writes what comes out, never a byte past `size`.
    bool Decode(const char* bytes, size_t count)
    {
        ZSTD_inBuffer in{bytes, count, 0};
        for (;;) {
            if (frameEnded) {
                if (in.pos < in.size)
                    return Fail(FormResult::Corrupt);  // bytes after the frame
                return true;
            }
            // Room for one byte past the size, so that a frame that goes on
            // is seen to, and stopped at that byte.
            const uint64_t left = size - written;
            const size_t room = left < buffer.size() ? static_cast<size_t>(left) + 1 : buffer.size();
            ZSTD_outBuffer out{buffer.data(), room, 0};
            const size_t status = ZSTD_decompressStream(dctx, &out, &in);
            if (ZSTD_isError(status))
                return Fail(ResultOfError(status));
            if (out.pos > left)
                return Fail(FormResult::TooLong);
            if (out.pos > 0 && !output.Write(buffer.data(), out.pos))
                return Fail(FormResult::CannotWrite);
            written += out.pos;
            if (status == 0)
                frameEnded = true;
            // The decoder holds no more output once it left room unused.
            else if (in.pos == in.size && out.pos < out.size)
                return true;
        }
    }

    bool Take(const char* bytes, size_t count)
    {
        if (failure || answer)
            return false;
        if (!started) {
            const size_t taken = std::min(count, kFrameHeaderMax - header.size());
            header.insert(header.end(), bytes, bytes + taken);
            if (header.size() < kFrameHeaderMax)
                return true;
            if (!Start())
                return false;
            bytes += taken;
            count -= taken;
        }
        return Decode(bytes, count);
    }

    FormResult Finish()
    {
        if (answer)
            return *answer;
        if (!failure && !started)
            Start();
        if (!failure && !frameEnded)
            Decode(nullptr, 0);
        if (failure)
            answer = failure;
        else if (!frameEnded)
            answer = FormResult::Corrupt;  // cut short
        else if (written < size)
            answer = FormResult::TooShort;
        else
            answer = FormResult::Ok;
        ZSTD_freeDCtx(dctx);
        dctx = nullptr;
        return *answer;
    }
};

FormDecoder::FormDecoder(uint64_t size, const char* base, size_t baseLength, FormOutput& output,
                         unsigned windowLogMax)
    : state_(std::make_unique<State>(size, base, baseLength, output, windowLogMax))
{
}

FormDecoder::~FormDecoder() = default;

bool FormDecoder::Take(const char* bytes, size_t count) { return state_->Take(bytes, count); }
FormResult FormDecoder::Finish() { return state_->Finish(); }
uint64_t FormDecoder::Written() const { return state_->written; }

namespace {

// The output file, hashed as its bytes pass: a large one behind them, as
// a download is (FileCheck), so that decoding, which copies most of a
// patched file from its base, does not wait for SHA-256.
class HashedFile : public FormOutput {
public:
    explicit HashedFile(uint64_t size) : hashesBehind_(size >= FileCheck::kHashBehindBytes) {}

    bool Open(const CString& path)
    {
        path_ = path;
        return file_.Open(path, CFile::modeCreate | CFile::modeWrite) != FALSE;
    }
    bool Write(const char* bytes, size_t count) override
    {
        if (!hashBehind_)
            hash_.Update(bytes, count);
        if (!file_.Write(bytes, static_cast<UINT>(count)))
            return false;
        written_ += count;
        if (hashBehind_)
            hashBehind_->Stored(written_);
        else if (hashesBehind_)
            try {
                hashBehind_.emplace(path_, hash_, written_);
            } catch (const std::system_error&) {
                hashesBehind_ = false;  // no thread to be had: hashed here, as a small file is
            }
        return true;
    }
    // The SHA-256 of all that was written, once it is hashed; nullopt when
    // the file could not be read back for it.
    std::optional<crypto::Sha256Digest> Digest()
    {
        if (hashBehind_ && !hashBehind_->Finish(written_))
            return std::nullopt;
        hashBehind_.reset();
        return hash_.Finish();
    }
    // Lets go of the file, the hashing behind it stopped first.
    bool Close()
    {
        hashBehind_.reset();
        return file_.Close() != FALSE;
    }

private:
    CString path_;
    CFile file_;
    crypto::Sha256 hash_;
    bool hashesBehind_;
    uint64_t written_ = 0;
    std::optional<StoredFileHash> hashBehind_;
};

FormResult Decode(const CString& formPath, const char* base, size_t baseLength, const FileDigest& expected,
                  const CString& outputPath)
{
    FileView form;
    if (!form.Open(formPath))
        return FormResult::FormUnreadable;
    const std::optional<uint64_t> formLength = form.Length();
    if (!formLength)
        return FormResult::FormUnreadable;

    HashedFile output(expected.size);
    if (!output.Open(outputPath))
        return FormResult::CannotWrite;
    FormResult result = FormResult::Ok;
    {
        FormDecoder decoder(expected.size, base, baseLength, output);
        for (uint64_t at = 0; at < *formLength; at += kFormStep) {
            const size_t count = static_cast<size_t>(std::min(kFormStep, *formLength - at));
            const char* bytes = form.Bytes(at, count);
            if (bytes == nullptr) {
                result = FormResult::FormUnreadable;
                break;
            }
            if (!decoder.Take(bytes, count))
                break;
        }
        const FormResult decoded = decoder.Finish();
        if (result == FormResult::Ok)
            result = decoded;
    }
    if (result == FormResult::Ok) {
        const std::optional<crypto::Sha256Digest> digest = output.Digest();
        if (!digest || *digest != expected.sha256)
            result = FormResult::HashMismatch;
    }
    if (!output.Close() && result == FormResult::Ok)
        result = FormResult::CannotWrite;
    if (result != FormResult::Ok)
        CFile::Remove(outputPath);
    return result;
}

}  // namespace

FormResult DecompressFile(const CString& formPath, const FileDigest& expected, const CString& outputPath)
{
    return Decode(formPath, nullptr, 0, expected, outputPath);
}

FormResult ApplyPatch(const CString& formPath, const CString& basePath, const FileDigest& expected,
                      const CString& outputPath)
{
    FileView base;
    if (!base.Open(basePath))
        return FormResult::BaseUnreadable;
    const std::optional<uint64_t> length = base.Length();
    if (!length || *length > std::numeric_limits<size_t>::max())
        return FormResult::BaseUnreadable;
    const size_t baseLength = static_cast<size_t>(*length);
    const char* bytes = nullptr;
    if (baseLength > 0) {
        bytes = base.Bytes(0, baseLength);
        if (bytes == nullptr)
            return FormResult::BaseUnreadable;
    }
    return Decode(formPath, bytes, baseLength, expected, outputPath);
}
