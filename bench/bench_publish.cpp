// bench_publish: the time tavro-release-server takes to write a version
// over the one a static tree holds, with patches from it and without, as
// the release grows in files and in changed bytes. See README.md.
#include "BenchProcess.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 4096;
constexpr char kBaseUrl[] = "https://updates.example";

bool Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The bytes of file `index` of a release: text-like, so that each file
// compresses as a program's resources do, and each differs from the others.
std::string FileBytes(size_t index, size_t version)
{
    std::string bytes;
    bytes.reserve(kFileSize);
    while (bytes.size() < kFileSize)
        bytes += "file " + std::to_string(index) + " of version " + std::to_string(version) + " line " +
                 std::to_string(bytes.size()) + "\n";
    bytes.resize(kFileSize);
    return bytes;
}

// A release of `files` files, the first `changed` of them in their
// version `version`, the others as in version 1.
bool WriteRelease(const fs::path& directory, size_t files, size_t changed, size_t version)
{
    fs::create_directories(directory);
    for (size_t i = 0; i < files; ++i)
        if (!Write(directory / (i == 0 ? std::string("TAVROSetUp.exe") : "file" + std::to_string(i) + ".dat"),
                   FileBytes(i, i < changed ? version : 1)))
            return false;
    return true;
}

Child Publish(const fs::path& release, const std::string& version, const fs::path& tree, const fs::path& key,
              const std::string& patchVersions)
{
    return Run({BENCH_RELEASE_SERVER_PATH, "--dir", release.string(), "--version", version, "--base-url", kBaseUrl,
                "--write-tree", tree.string(), "--sign-key", key.string(), "--patch-versions", patchVersions});
}

// How many patches the tree's list of `version` offers.
size_t PatchesOffered(const fs::path& tree, const std::string& version)
{
    std::ifstream in(tree / "update" / version / "list.ini", std::ios::binary);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t count = 0;
    for (size_t at = 0; (at = list.find(".patch\r\n", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

struct Row {
    size_t files;
    size_t changed;
};

}  // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    const fs::path parent = argc > 1 ? argv[1] : tmp ? tmp : "/tmp";
    std::string pattern = (parent / "bench_publish.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = pattern;
    const fs::path key = work / "key.pem";
    if (!Run({"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key.string()}).ok) {
        std::fprintf(stderr, "bench_publish: openssl cannot make a signing key\n");
        return 1;
    }
    const Row rows[] = {{2000, 10}, {8000, 10}, {8000, 100}, {8000, 1000}, {50000, 10}};
    std::printf("| files | changed | v1 written | v2 with patches (default) | patches offered | "
                "v2 with --patch-versions 0 | ratio |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    bool ok = true;
    for (const Row& row : rows) {
        const fs::path v1 = work / "v1";
        const fs::path v2 = work / "v2";
        const fs::path patched = work / "patched";
        const fs::path plain = work / "plain";
        if (!WriteRelease(v1, row.files, 0, 1) || !WriteRelease(v2, row.files, row.changed, 2)) {
            std::fprintf(stderr, "bench_publish: cannot write the releases into %s\n", work.c_str());
            return 1;
        }
        const Child first = Publish(v1, "2.0.1.0", patched, key, "0");
        const bool copied = first.ok && Run({"cp", "-a", patched.string(), plain.string()}).ok;
        const Child withPatches = Publish(v2, "2.0.2.0", patched, key, "3");
        const Child without = Publish(v2, "2.0.2.0", plain, key, "0");
        ok = ok && copied && withPatches.ok && without.ok;
        std::printf("| %zu | %zu | %.2f s | %.2f s | %zu | %.2f s | %.2f |\n", row.files, row.changed,
                    first.seconds, withPatches.seconds, PatchesOffered(patched, "2.0.2.0"), without.seconds,
                    withPatches.seconds / without.seconds);
        std::fflush(stdout);
        for (const fs::path& directory : {v1, v2, patched, plain})
            fs::remove_all(directory);
    }
    fs::remove_all(work);
    if (!ok)
        std::fprintf(stderr, "bench_publish: a publication failed\n");
    return ok ? 0 : 1;
}
