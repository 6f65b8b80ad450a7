// TAVROUpdate.exe as a user starts it: a process of its own with a current
// directory, and its dialog, found among the process's windows.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

class UpdaterProcess {
public:
    // Starts `program` in `directory`; throws std::runtime_error when it
    // cannot be started.
    UpdaterProcess(const std::string& program, const std::string& directory);
    // Ends a program that is still running.
    ~UpdaterProcess();
    UpdaterProcess(const UpdaterProcess&) = delete;
    UpdaterProcess& operator=(const UpdaterProcess&) = delete;

    // The process's visible dialog whose title is `title`; NULL when none
    // came up within `timeoutMs`.
    HWND WaitForDialog(const std::wstring& title, DWORD timeoutMs) const;
    // True, with the exit code, once the process has ended.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode) const;

private:
    PROCESS_INFORMATION process_{};
};

}  // namespace e2e
