// One request being answered: what a Reply works on.
#pragma once

#include "StopSignal.h"

#include <httplib.h>

namespace httpfixture {

struct Exchange {
    const httplib::Request& request;
    httplib::Response& response;
    // Outlives the exchange, so content providers may keep a pointer.
    StopSignal& stop;
};

}  // namespace httpfixture
