// The endpoint the tests' programs are built with: a loopback port the test
// server listens on. Tests that use it hold the CTest lock of that port.
#pragma once

#include <cstdint>

namespace testsupport {

constexpr uint16_t kEndpointPort = TAVRO_TEST_ENDPOINT_PORT;
constexpr char kEndpointPath[] = "/index.asp";

}  // namespace testsupport
