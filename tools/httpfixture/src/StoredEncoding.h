// Bodies in gzip and in deflate without compression: stored blocks, which
// every decoder reads, so the fixture needs no zlib. Deflate as a bare
// stream (RFC 1951), the one form of HTTP's deflate that both libcurl and
// Wine's WinInet decode: Wine takes no zlib wrapper.
#pragma once

#include <string>

namespace httpfixture {

std::string GzipStored(const std::string& bytes);
std::string DeflateStored(const std::string& bytes);

}  // namespace httpfixture
