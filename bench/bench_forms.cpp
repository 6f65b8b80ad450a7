// bench_forms: the bytes a client receives for a changed file in each of
// its smaller forms, ours against zstd's own command as the peer, and the
// time and memory of applying a patch to a 256 MiB file against the time
// of downloading that file whole from a loopback server. See README.md.
#include "BenchProcess.h"
#include "FileForms.h"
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

std::optional<std::string> Read(const std::string& path) { return ReadRegularFile(path); }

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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string Grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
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

// The child of each measured apply: the clients' ApplyPatch, which checks
// the output's size and SHA-256 as it writes it.
int ApplyChild(char** argv)
{
    const std::optional<std::string> expected = Read(argv[4]);
    if (!expected)
        return 2;
    FileDigest digest{};
    digest.size = std::stoull(argv[5]);
    std::copy(expected->begin(), expected->begin() + 32, digest.sha256.begin());
    return ApplyPatch(CString(argv[2]), CString(argv[3]), digest, CString(argv[6])) == FormResult::Ok ? 0 : 1;
}

void Pair(const std::string& oldPath, const std::string& newPath, const fs::path& scratch)
{
    const std::optional<std::string> base = Read(oldPath);
    const std::optional<std::string> file = Read(newPath);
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
    std::vector<double> applies;
    long applyPeak = 0;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(output);
        const Child apply = Run({"/proc/self/exe", "--apply", patchPath.string(), basePath.string(), hashPath.string(),
                                 std::to_string(digest.size), output.string()});
        if (!apply.ok) {
            std::fprintf(stderr, "bench_forms: the patch did not apply\n");
            std::exit(1);
        }
        applies.push_back(apply.seconds);
        applyPeak = std::max(applyPeak, apply.peakKiB);
    }
    std::vector<double> downloads;
    long curlPeak = 0;
    {
        httpfixture::Server server;
        server.Route("/large", httpfixture::Reply::File(newPath.string()));
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/large";
        for (int round = 0; round < kRounds; ++round) {
            fs::remove(output);
            const Child curl = Run({"curl", "-s", "-f", "-o", output.string(), url});
            std::error_code error;
            if (!curl.ok || fs::file_size(output, error) != digest.size) {
                std::fprintf(stderr, "bench_forms: curl did not download %s\n", url.c_str());
                std::exit(1);
            }
            downloads.push_back(curl.seconds);
            curlPeak = std::max(curlPeak, curl.peakKiB);
        }
    }
    for (const fs::path& path : {basePath, newPath, patchPath, hashPath, output})
        fs::remove(path);

    const double apply = Median(applies);
    const double download = Median(downloads);
    // A patch that saves too little is never listed, so a client would
    // download the file whole: said here, as the apply is timed either way.
    std::printf("A generated file of 256 MiB (noise) and its next version, 5 small changes (%s bytes); "
                "our patch %s bytes (%.2f %% of the file, %s), made in %.1f s. Medians of %d rounds:\n\n",
                Grouped(digest.size).c_str(), Grouped(patchSize).c_str(), 100.0 * patchSize / digest.size,
                PatchWorthOffering(patchSize, digest.size) ? "offered to clients" : "NOT offered to clients",
                patching, kRounds);
    std::printf("| 256 MiB, a small change | time | peak RSS |\n|---|---|---|\n");
    std::printf("| apply our patch and check the result (ApplyPatch) | %.3f s | %.1f MiB |\n", apply, applyPeak / 1024.0);
    std::printf("| download it whole, curl from a loopback server | %.3f s | %.1f MiB |\n", download,
                curlPeak / 1024.0);
    std::printf("| apply / download (aim < 1) | %.2f | |\n", download > 0 ? apply / download : 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::string(argv[1]) == "--apply")
        return ApplyChild(argv);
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
