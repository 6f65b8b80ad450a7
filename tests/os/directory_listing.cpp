/*
 * Collects the bare names of a directory's direct entries, then sorts them because
 * directory_iterator promises no order.
 */
#include "directory_listing.h"

#include <algorithm>
#include <filesystem>

std::vector<std::string> ListDirectory(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
