#include "E2eSetting.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>

namespace e2e {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string WindowsPath(const std::string& hostPath)
{
    if (hostPath.empty() || hostPath[0] != '/')
        return hostPath;
    std::string path = "Z:" + hostPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string UpdaterProgram() { return WindowsPath(TAVRO_E2E_UPDATER); }

std::string ReleaseDirectory() { return WindowsPath(TAVRO_E2E_RELEASE_DIR); }

std::string ServedDirectory() { return WindowsPath(environment("TAVRO_E2E_SERVED_DIR")); }

void TakeScreenshot()
{
    const std::string request = WindowsPath(environment("TAVRO_E2E_SCREENSHOT_REQUEST"));
    if (request.empty())
        return;
    std::ofstream(request).put('\n');
    // The test command removes the request once the picture is taken.
    for (int waited = 0; waited < 300 && GetFileAttributesA(request.c_str()) != INVALID_FILE_ATTRIBUTES; ++waited)
        Sleep(100);
}

}  // namespace e2e
