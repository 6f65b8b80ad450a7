// A file that someone else cuts while the program reads it (an installed
// file truncated by the player, a patch's base): the read is refused, the
// process goes on.
#include "FileDigest.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Large enough, and sparse, that hashing it outlasts the wait before the
// cut many times over while costing no disk.
constexpr uintmax_t kFileBytes = uintmax_t(1) << 30;

TEST(FileCutWhileRead, AFileTruncatedWhileItIsHashedHasNoDigest)
{
    testsupport::TempDir dir;
    const std::string path = dir / "player.dll";
    std::ofstream(path).put('x');
    fs::resize_file(path, kFileBytes);

    // Windows refuses to cut a file while a view of it is mapped; the
    // digest is then the whole file's.
    std::error_code refused;
    std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fs::resize_file(path, 4096, refused);
    });
    const std::optional<FileDigest> digest = DigestOfFile(path.c_str());
    cut.join();
    if (refused) {
        ASSERT_TRUE(digest.has_value()) << refused.message();
        EXPECT_EQ(digest->size, kFileBytes);
    } else {
        EXPECT_FALSE(digest.has_value());
        EXPECT_EQ(fs::file_size(path), 4096u);
    }
}

}  // namespace
