// Linked into the loopback build of the program only, never into the
// product: the program ends, as if killed, at the file operation of its
// installation that TAVRO_END_AT_FILE_STEP counts to, and logs each
// operation to the file TAVRO_FILE_STEP_LOG names (EndAtFileStep.h).
#include <cstdlib>

#include "EndAtFileStep.h"

namespace {

const bool armed = [] {
    const char* step = std::getenv("TAVRO_END_AT_FILE_STEP");
    if (step != nullptr)
        platform_testing::EndProcessAtFileStep(std::atol(step));
    const char* log = std::getenv("TAVRO_FILE_STEP_LOG");
    if (log != nullptr)
        platform_testing::LogFileStepsTo(log);
    return step != nullptr || log != nullptr;
}();

}  // namespace
