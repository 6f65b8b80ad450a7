/*
 * Collects a header's values by comparing names without regard to case; a repeated header gives
 * several, an absent one none.
 */
#include "httpfixture/RecordedRequest.h"

#include <strings.h>

namespace httpfixture {

std::vector<std::string> RecordedRequest::HeaderValues(const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            values.push_back(header.second);
    return values;
}

}  // namespace httpfixture
