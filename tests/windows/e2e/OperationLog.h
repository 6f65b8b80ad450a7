// The test hook's log of the file operations of the program started while
// it stands, each line "OPERATION PATH" (EndAtFileStep.h), and the hook's
// order to end such a program at its `step`-th operation.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TempDir.h"

namespace e2e {

class OperationLog {
public:
    OperationLog() { SetEnvironmentVariableA("TAVRO_FILE_STEP_LOG", path_.c_str()); }
    ~OperationLog() { SetEnvironmentVariableA("TAVRO_FILE_STEP_LOG", nullptr); }
    OperationLog(const OperationLog&) = delete;
    OperationLog& operator=(const OperationLog&) = delete;

    std::vector<std::string> Operations() const
    {
        const std::string text = testsupport::ReadFile(path_);
        std::vector<std::string> lines;
        size_t begin = 0;
        for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
            lines.push_back(text.substr(begin, end - begin));
        return lines;
    }

private:
    testsupport::TempDir directory_;
    std::string path_ = directory_ / "operations.log";
};

class EndAtStep {
public:
    explicit EndAtStep(size_t step) { SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", std::to_string(step).c_str()); }
    ~EndAtStep() { SetEnvironmentVariableA("TAVRO_END_AT_FILE_STEP", nullptr); }
    EndAtStep(const EndAtStep&) = delete;
    EndAtStep& operator=(const EndAtStep&) = delete;
};

}  // namespace e2e
