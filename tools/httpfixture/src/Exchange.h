// One request being answered: what a Reply works on.
#pragma once

#include "Connection.h"
#include "StopSignal.h"

#include <httplib.h>

namespace httpfixture {

struct Exchange {
    const httplib::Request& request;
    httplib::Response& response;
    // Outlives the exchange, so content providers may keep a pointer.
    StopSignal& stop;
    // The connection the request came on, for replies that write to it.
    Connection& connection;
};

}  // namespace httpfixture
