#include <cstdlib>

#include "ScopedEnvironment.h"

// An empty value removes the variable.
void testsupport::AssignEnvironmentVariable(const std::string& name, const std::optional<std::string>& value)
{
    _putenv_s(name.c_str(), value ? value->c_str() : "");
}
