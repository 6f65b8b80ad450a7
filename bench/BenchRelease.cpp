#include "BenchRelease.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

std::string FileName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "file%06d.dat", index);
    return name;
}

void WriteNoiseFiles(const fs::path& directory, int files, uint64_t fileSize, unsigned seed, int step)
{
    fs::create_directories(directory);
    std::mt19937 noise(seed);
    std::string chunk(std::min<uint64_t>(fileSize, 1 << 20), '\0');
    for (char& byte : chunk)
        byte = static_cast<char>(noise());
    for (int i = step; i <= files; i += step) {
        chunk[0] = static_cast<char>(i);  // neighbours differ
        std::ofstream out(directory / FileName(i), std::ios::binary);
        for (uint64_t left = fileSize; left > 0;) {
            const uint64_t part = std::min<uint64_t>(left, chunk.size());
            out.write(chunk.data(), static_cast<std::streamsize>(part));
            left -= part;
        }
    }
}

std::vector<std::string> UrlsOfRun(int files, uint16_t port)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> urls = {base + "/index.asp?action=Auto",
                                     base + "/update/" + kOfferedVersion + "/list.ini"};
    for (int i = 1; i <= files; ++i)
        urls.push_back(base + "/update/" + kOfferedVersion + "/files/" + FileName(i));
    return urls;
}

void WriteCurlConfig(const fs::path& file, const std::vector<std::string>& urls)
{
    std::ofstream config(file);
    size_t index = 0;
    for (const std::string& url : urls)
        config << "url = \"" << url << "\"\noutput = \"out" << index++ << "\"\n";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Grouped(double value)
{
    std::string digits = std::to_string(static_cast<uint64_t>(value));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}
