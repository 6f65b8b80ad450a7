// Process state that a test changes and must give back: environment
// variables and the current directory.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

// Sets (or, with no value, removes) an environment variable until scope exit.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Restores the current directory at scope exit.
class ScopedCurrentDirectory {
public:
    ScopedCurrentDirectory();
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::string saved_;
};

// Sets or removes one variable; each platform's support library has its own.
void AssignEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

}  // namespace testsupport
