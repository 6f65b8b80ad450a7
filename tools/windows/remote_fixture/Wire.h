// How the Windows test programs and the native fixture server exchange
// scripted replies and recorded requests: texts with their length before
// them, numbers in decimal, each ended by a line break. Bytes of any value
// pass unchanged.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "httpfixture/RecordedRequest.h"

namespace remote_fixture {

// A reply as httpfixture::Reply's constructors take it: which one, and its
// arguments in their order, the texts and the numbers apart.
struct ReplyScript {
    std::string kind;  // "Body", "Chunked", ... as the constructor is named
    std::vector<std::string> texts;
    std::vector<uint64_t> numbers;
};

std::string EncodeReply(const ReplyScript& reply);
std::string EncodeRequests(const std::vector<httpfixture::RecordedRequest>& requests);
// Both throw std::runtime_error for anything that is not their encoding.
ReplyScript DecodeReply(const std::string& wire);
std::vector<httpfixture::RecordedRequest> DecodeRequests(const std::string& wire);

}  // namespace remote_fixture
