// UTF-8 text in GBK, by each platform's own converter.
#pragma once

#include <string>

namespace release_server {

// Empty when `utf8` is empty, is not UTF-8 or holds a character GBK lacks.
std::string Utf8ToGbk(const std::string& utf8);

}  // namespace release_server
