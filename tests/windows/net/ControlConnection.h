// Requests to the native fixture server's control port (tavro-fixture-server).
#pragma once

#include <string>

namespace remote_fixture {

// One HTTP/1.0 exchange with the control port on 127.0.0.1; the answer's
// body. Throws std::runtime_error when the control server cannot be reached
// or refuses the request.
std::string Control(const std::string& method, const std::string& target, const std::string& body = "");

// `text` made safe for a query parameter.
std::string QueryEscaped(const std::string& text);

}  // namespace remote_fixture
