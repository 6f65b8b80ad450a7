// What the test server received, as tests inspect it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace httpfixture {

struct RecordedRequest {
    std::string method;
    std::string path;   // decoded, without the query
    std::string query;  // as sent, without the '?'
    std::vector<std::pair<std::string, std::string>> headers;

    // Every value of the header `name` (case-insensitive), in arrival order.
    std::vector<std::string> HeaderValues(const std::string& name) const;
};

}  // namespace httpfixture
