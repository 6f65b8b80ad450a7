/*
 * Starts a program, finds its dialog by polling the desktop's top-level windows, and owns the
 * process and thread handles until destruction, which ends the process if it still runs.
 */
#include "UpdaterProcess.h"

#include <stdexcept>
#include <vector>

namespace e2e {

namespace {

// Carries the criteria into the EnumWindows callback and the match back out; the title is borrowed
// for the length of that call.
struct Search {
    DWORD processId;
    const std::wstring* title;
    HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM searchPointer)
{
    Search& search = *reinterpret_cast<Search*>(searchPointer);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    // #32770 is the system's window class for dialogs. The title must match whole, so one longer
    // than 127 characters, cut by the buffer, cannot.
    if (owner == search.processId && std::wstring(className) == L"#32770" && IsWindowVisible(window) &&
        *search.title == title) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

UpdaterProcess::UpdaterProcess(const std::string& program, const std::string& directory)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // The quotes keep a path with spaces together as the first argument.
    const std::string quoted = "\"" + program + "\"";
    std::vector<char> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back('\0');
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                        &startup, &process_))
        throw std::runtime_error("cannot start " + program + ": error " + std::to_string(GetLastError()));
}

UpdaterProcess::~UpdaterProcess()
{
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        // TerminateProcess returns before the process is gone; waiting lets its open files be
        // released first.
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

HWND UpdaterProcess::WaitForDialog(const std::wstring& title, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    do {
        // A fresh search each round, with at least one round even for a timeout of 0.
        Search search{process_.dwProcessId, &title, nullptr};
        EnumWindows(&matchDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        Sleep(100);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

bool UpdaterProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) const
{
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(process_.hProcess, exitCode);
    return true;
}

}  // namespace e2e
