// Linked into the loopback build of the program only, never into the
// product: the program ends, as if killed, at the file operation of its
// installation that TAVRO_END_AT_FILE_STEP counts to (EndAtFileStep.h).
#include <cstdlib>

#include "EndAtFileStep.h"

namespace {

const bool armed = [] {
    const char* step = std::getenv("TAVRO_END_AT_FILE_STEP");
    if (step != nullptr)
        platform_testing::EndProcessAtFileStep(std::atol(step));
    return step != nullptr;
}();

}  // namespace
