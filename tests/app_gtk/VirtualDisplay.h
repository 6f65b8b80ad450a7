// An X server of the test's own (Xvfb) on a free display number, with
// DISPLAY naming it while it runs.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "ScopedEnvironment.h"

namespace testsupport {

class VirtualDisplay {
public:
    // NULL when Xvfb is not installed or did not come up; `why` says which.
    static std::unique_ptr<VirtualDisplay> Start(std::string* why);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":N"

private:
    VirtualDisplay(pid_t server, std::string name);

    pid_t server_;
    std::string name_;
    testsupport::ScopedEnvironment display_;
};

// Whether `program` is found on PATH.
bool InstalledProgram(const std::string& program);

}  // namespace testsupport
