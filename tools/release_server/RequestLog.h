// One line per answered request on stdout: local time, method, target and
// the status sent.
#pragma once

#include "httpfixture/Server.h"

namespace release_server {

void LogRequestsToStdout(httpfixture::Server& server);

}  // namespace release_server
