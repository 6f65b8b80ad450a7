// GBK and UTF-8, for tests that write their expectations in readable text.
#pragma once

#include <string>

namespace testsupport {

std::string GbkToUtf8(const std::string& gbk);
std::string Utf8ToGbk(const std::string& utf8);

}  // namespace testsupport
