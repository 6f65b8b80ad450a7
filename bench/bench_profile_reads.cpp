// bench_profile_reads LIST: reads an update list the way the run does, with
// nothing but the profile functions of win32_api.h: "MaxF", every entry
// "f1" to "fN" one call each, then "Ver". Built on Linux over our engine and
// for Windows over the system's own functions, so that bench_profile runs
// the very same reads on both. Prints "ENTRIES BYTES SECONDS": the entries
// read, the bytes of every value read, the time of the reads alone.
#include "win32_api.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_profile_reads LIST\n");
        return 2;
    }
    const char* list = argv[1];
    const auto start = std::chrono::steady_clock::now();
    const int count = static_cast<int>(GetPrivateProfileIntA("Version", "MaxF", 0, list));
    unsigned long long bytes = 0;
    char buffer[MAX_PATH];
    for (int index = 1; index <= count; ++index) {
        const std::string key = "f" + std::to_string(index);
        bytes += GetPrivateProfileStringA("Version", key.c_str(), "1#1", buffer, sizeof buffer, list);
    }
    bytes += GetPrivateProfileStringA("Version", "Ver", "2.0.0.0", buffer, sizeof buffer, list);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%d %llu %.6f\n", count, bytes, seconds.count());
    return 0;
}
