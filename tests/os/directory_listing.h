// The names in a directory, sorted: what a failed operation must leave
// behind is compared against it, temporary files included.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ListDirectory(const std::string& directory);
