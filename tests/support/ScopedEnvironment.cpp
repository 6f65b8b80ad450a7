#include "ScopedEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name))
{
    if (const char* current = std::getenv(name_.c_str()))
        saved_ = current;
    AssignEnvironmentVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { AssignEnvironmentVariable(name_, saved_); }

ScopedCurrentDirectory::ScopedCurrentDirectory() : saved_(std::filesystem::current_path().string()) {}

ScopedCurrentDirectory::~ScopedCurrentDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
}

}  // namespace testsupport
