// bench_forms: the bytes a client receives for a changed file in each of
// its smaller forms, ours against zstd's own command as the peer, and the
// time and memory of applying a patch to a 256 MiB file against the time
// of downloading that file whole from a loopback server. See README.md.
#include "BenchProcess.h"
#include "BenchRelease.h"
#include "CFile.h"
#include "FileCheck.h"
#include "FileForms.h"
#include "HttpTransfer.h"
#include "FormMaking.h"
#include "TreeVersions.h"
#include "httpfixture/Server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace release_server;

namespace {

constexpr int kRounds = 5;
constexpr size_t kLargeSize = size_t{256} << 20;

bool Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}


// The size of what zstd's command writes for `arguments`, or 0 when it fails.
uint64_t CommandForm(std::vector<std::string> arguments, const fs::path& out)
{
    fs::remove(out);
    // -qq: zstd's advice for --patch-from would otherwise fill the table's
    // stderr; a failure still shows in its exit status and missing output.
    arguments.insert(arguments.begin(), {"zstd", "-qq", "-19"});
    arguments.insert(arguments.end(), {"-o", out.string()});
    const Child run = Run(arguments);
    std::error_code error;
    const uint64_t size = fs::file_size(out, error);
    return run.ok && !error ? size : 0;
}

// `size` bytes that do not compress, as a program's data after its code
// often does not either, so that a patch has nothing but the base to use.
std::string Noise(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i + 8 <= size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (int b = 0; b < 8; ++b)
            bytes[i + static_cast<size_t>(b)] = static_cast<char>(state >> (8 * b));
    }
    return bytes;
}

// A small change, as a release of a program makes one: a few places
// rewritten, some bytes put in and some taken out.
std::string Changed(std::string file)
{
    file.replace(10 << 20, 4096, Noise(4096, 11));
    file.replace(100 << 20, 64, Noise(64, 12));
    file.insert(size_t{150} << 20, Noise(1000, 13));
    file.erase(size_t{200} << 20, 500);
    file.replace(file.size() - 8192, 8192, Noise(8192, 14));
    return file;
}

// Decoded bytes, counted by the decoder and kept nowhere.
class Discarded : public FormOutput {
public:
    bool Write(const char*, size_t) override { return true; }
};

// `bytes` into a new file at `path` as the apply writes its output.
bool WriteInPieces(const fs::path& path, const std::string& bytes)
{
    CFile file;
    if (!file.Open(CString(path.string().c_str()), CFile::modeCreate | CFile::modeWrite))
        return false;
    constexpr size_t kPiece = 128 * 1024;
    for (size_t at = 0; at < bytes.size(); at += kPiece)
        if (!file.Write(bytes.data() + at, static_cast<UINT>(std::min(kPiece, bytes.size() - at))))
            return false;
    return file.Close() != FALSE;
}

// The digest a child is given: the 32 bytes of the SHA-256 in the file at
// `hashPath`, and the size in decimal.
std::optional<FileDigest> GivenDigest(const char* hashPath, const char* size)
{
    const std::optional<std::string> sha256 = ReadRegularFile(hashPath);
    if (!sha256 || sha256->size() != 32)
        return std::nullopt;
    FileDigest digest{};
    digest.size = std::stoull(size);
    std::copy(sha256->begin(), sha256->end(), digest.sha256.begin());
    return digest;
}

// The child of each measured apply: the clients' ApplyPatch, which checks
// the output's size and SHA-256 as it writes it.
// --apply PATCH BASE HASHFILE SIZE OUTPUT
int ApplyChild(char** argv)
{
    const std::optional<FileDigest> digest = GivenDigest(argv[4], argv[5]);
    return digest && ApplyPatch(CString(argv[2]), CString(argv[3]), *digest, CString(argv[6])) == FormResult::Ok ? 0
                                                                                                                  : 1;
}

// The child of each of the clients' own downloads of the file whole, with
// the check of its size and SHA-256 as it arrives.
// --download URL HASHFILE SIZE OUTPUT
int DownloadChild(char** argv)
{
    const std::optional<FileDigest> digest = GivenDigest(argv[3], argv[4]);
    if (!digest)
        return 1;
    FileCheck check(ExpectedFile{digest->size, digest->sha256});
    return DownloadUrlToFile(argv[2], argv[5], kNoSizeLimit, check) == 0 ? 0 : 1;
}

void Pair(const std::string& oldPath, const std::string& newPath, const fs::path& scratch)
{
    const std::optional<std::string> base = ReadRegularFile(oldPath);
    const std::optional<std::string> file = ReadRegularFile(newPath);
    if (!base || !file) {
        std::fprintf(stderr, "bench_forms: cannot read %s or %s\n", oldPath.c_str(), newPath.c_str());
        std::exit(1);
    }
    const FileDigest digest = DigestOfBytes(*file);
    const uint64_t cliCompressed = CommandForm({newPath}, scratch / "cli.zst");
    const uint64_t cliPatch = CommandForm({"--patch-from=" + oldPath, newPath}, scratch / "cli.patch");
    auto start = std::chrono::steady_clock::now();
    const std::string compressed = CompressedForm(*file);
    const double compressing = Seconds(start);
    start = std::chrono::steady_clock::now();
    const std::string patch = PatchForm(*base, *file);
    const double patching = Seconds(start);
    const bool decodes = DecodedForm(compressed, nullptr, digest) == FormResult::Ok &&
                         DecodedForm(patch, &*base, digest) == FormResult::Ok;

    const double size = static_cast<double>(file->size());
    std::printf("OLD %s (%s bytes), NEW %s (%s bytes); our forms decode into NEW: %s\n\n", oldPath.c_str(),
                Grouped(base->size()).c_str(), newPath.c_str(), Grouped(file->size()).c_str(), decodes ? "yes" : "NO");
    std::printf("| form of NEW | bytes | of the file | ratio to the peer | aim |\n|---|---|---|---|---|\n");
    std::printf("| the file | %s | 100 %% | | |\n", Grouped(file->size()).c_str());
    std::printf("| `zstd -19` (peer) | %s | %.1f %% | | |\n", Grouped(cliCompressed).c_str(), 100 * cliCompressed / size);
    std::printf("| ours compressed (%.1f s) | %s | %.1f %% | %.3f | <= 1.05 |\n", compressing,
                Grouped(compressed.size()).c_str(), 100 * compressed.size() / size,
                cliCompressed ? static_cast<double>(compressed.size()) / cliCompressed : 0);
    std::printf("| `zstd -19 --patch-from=OLD` (peer) | %s | %.1f %% | | |\n", Grouped(cliPatch).c_str(),
                100 * cliPatch / size);
    std::printf("| our patch (%.1f s) | %s | %.1f %% | %.3f | <= 1.1, and <= 10 %% of the file |\n\n", patching,
                Grouped(patch.size()).c_str(), 100 * patch.size() / size,
                cliPatch ? static_cast<double>(patch.size()) / cliPatch : 0);
}

void Large(const fs::path& scratch)
{
    const fs::path basePath = scratch / "large-base";
    const fs::path newPath = scratch / "large-new";
    const fs::path patchPath = scratch / "large.patch";
    const fs::path hashPath = scratch / "large-new.sha256";
    const fs::path output = scratch / "large-out";
    FileDigest digest;
    double patching = 0;
    uint64_t patchSize = 0;
    {
        const std::string base = Noise(kLargeSize, 1);
        const std::string file = Changed(base);
        digest = DigestOfBytes(file);
        const auto start = std::chrono::steady_clock::now();
        const std::string patch = PatchForm(base, file);
        patching = Seconds(start);
        patchSize = patch.size();
        if (!Write(basePath, base) || !Write(newPath, file) || !Write(patchPath, patch) ||
            !Write(hashPath, std::string(digest.sha256.begin(), digest.sha256.end()))) {
            std::fprintf(stderr, "bench_forms: cannot write into %s\n", scratch.c_str());
            std::exit(1);
        }
    }
    // Each round: the apply, curl and the client's own download, one after
    // the other, each in a child of its own into a new output.
    httpfixture::Server server;
    server.Route("/large", httpfixture::Reply::File(newPath.string()));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/large";
    const std::string size = std::to_string(digest.size);
    struct Measured {
        const char* what;
        std::vector<std::string> command;
        std::vector<double> seconds = {};
        long peakKiB = 0;
    } measured[] = {
        {"apply our patch and check the result (ApplyPatch)",
         {"/proc/self/exe", "--apply", patchPath.string(), basePath.string(), hashPath.string(), size, output.string()}},
        {"download it whole, curl from a loopback server", {"curl", "-s", "-f", "-o", output.string(), url}},
        {"download it whole and check it, the clients' DownloadUrlToFile",
         {"/proc/self/exe", "--download", url, hashPath.string(), size, output.string()}},
    };
    // The apply's pieces, each alone in this process, its input in memory.
    std::vector<double> hashing, decoding, writing;
    for (int round = 0; round < kRounds; ++round) {
        for (Measured& step : measured) {
            fs::remove(output);
            Run({"sync"});
            const Child child = Run(step.command);
            std::error_code error;
            if (!child.ok || fs::file_size(output, error) != digest.size) {
                std::fprintf(stderr, "bench_forms: %s failed\n", step.what);
                std::exit(1);
            }
            step.seconds.push_back(child.seconds);
            step.peakKiB = std::max(step.peakKiB, child.peakKiB);
        }
        const std::optional<std::string> file = ReadRegularFile(newPath.string());
        auto start = std::chrono::steady_clock::now();
        const FileDigest hashed = DigestOfBytes(*file);
        hashing.push_back(Seconds(start));

        const std::optional<std::string> base = ReadRegularFile(basePath.string());
        const std::optional<std::string> patch = ReadRegularFile(patchPath.string());
        Discarded nowhere;
        start = std::chrono::steady_clock::now();
        FormDecoder decoder(digest.size, base->data(), base->size(), nowhere);
        decoder.Take(patch->data(), patch->size());
        const FormResult decoded = decoder.Finish();
        decoding.push_back(Seconds(start));

        fs::remove(output);
        Run({"sync"});
        start = std::chrono::steady_clock::now();
        const bool written = WriteInPieces(output, *file);
        writing.push_back(Seconds(start));
        if (hashed != digest || decoded != FormResult::Ok || !written) {
            std::fprintf(stderr, "bench_forms: a piece of the apply failed\n");
            std::exit(1);
        }
    }
    for (const fs::path& path : {basePath, newPath, patchPath, hashPath, output})
        fs::remove(path);

    const double apply = Median(measured[0].seconds);
    const double download = Median(measured[1].seconds);
    // A patch that saves too little is never listed, so a client would
    // download the file whole: said here, as the apply is timed either way.
    std::printf("A generated file of 256 MiB (noise) and its next version, 5 small changes (%s bytes); "
                "our patch %s bytes (%.2f %% of the file, %s), made in %.1f s. Medians of %d rounds:\n\n",
                Grouped(digest.size).c_str(), Grouped(patchSize).c_str(), 100.0 * patchSize / digest.size,
                PatchWorthOffering(patchSize, digest.size) ? "offered to clients" : "NOT offered to clients",
                patching, kRounds);
    std::printf("| 256 MiB, a small change | time | peak RSS |\n|---|---|---|\n");
    for (const Measured& step : measured)
        std::printf("| %s | %.3f s | %.1f MiB |\n", step.what, Median(step.seconds), step.peakKiB / 1024.0);
    std::printf("| its pieces alone: SHA-256 of the file in memory | %.3f s | |\n", Median(hashing));
    std::printf("| its pieces alone: decoding the patch, base and patch in memory, output discarded | %.3f s | |\n",
                Median(decoding));
    std::printf("| its pieces alone: writing the file, in the decoder's 128 KiB pieces (CFile) | %.3f s | |\n",
                Median(writing));
    std::printf("| apply / curl's download (aim < 1) | %.2f | |\n", download > 0 ? apply / download : 0);
    std::printf("| apply / the clients' download | %.2f | |\n",
                Median(measured[2].seconds) > 0 ? apply / Median(measured[2].seconds) : 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::string(argv[1]) == "--apply")
        return ApplyChild(argv);
    if (argc == 6 && std::string(argv[1]) == "--download")
        return DownloadChild(argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench_forms OLD NEW [DIRECTORY]\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path directory = argc == 4 ? fs::path(argv[3]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    const fs::path scratch = directory / ("bench_forms-" + std::to_string(::getpid()));
    // Our own directory, new, so that nothing another user put there is
    // written through.
    std::error_code error;
    if (!fs::create_directory(scratch, error)) {
        std::fprintf(stderr, "bench_forms: cannot create %s\n", scratch.c_str());
        return 1;
    }
    fs::permissions(scratch, fs::perms::owner_all, error);
    if (FindProgram("zstd").empty() || FindProgram("curl").empty()) {
        std::fprintf(stderr, "bench_forms: needs zstd and curl on PATH\n");
        return 1;
    }
    Pair(argv[1], argv[2], scratch);
    Large(scratch);
    fs::remove_all(scratch);
    return 0;
}
