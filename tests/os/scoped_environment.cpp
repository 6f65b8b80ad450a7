/*
 * Sets or unsets one environment variable, or notes the current directory, and puts the earlier
 * state back on destruction; a variable that was unset before is unset again.
 */
#include "scoped_environment.h"

#include <cstdlib>
#include <filesystem>

namespace {

void Assign(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name)
{
    // The value is copied before Assign runs, because setenv may invalidate what getenv returned.
    if (const char* current = std::getenv(name))
        saved_ = current;
    Assign(name_, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    Assign(name_, saved_);
}

ScopedCurrentDirectory::ScopedCurrentDirectory() : saved_(std::filesystem::current_path().string()) {}

ScopedCurrentDirectory::~ScopedCurrentDirectory()
{
    // With an error_code the call cannot throw out of the destructor.
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
}
