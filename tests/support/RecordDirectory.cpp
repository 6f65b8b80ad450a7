#include "RecordDirectory.h"

#include <cstdlib>

namespace testsupport {

RecordDirectory::RecordDirectory() : path_(own_.path().string())
{
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
}

RecordDirectory::~RecordDirectory() { unsetenv("XDG_CONFIG_HOME"); }

}  // namespace testsupport
