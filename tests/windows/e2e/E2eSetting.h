// Where an end-to-end run finds its program, its release and its server's
// directory. The test command passes host paths; Wine reaches the host's
// file system through drive Z:.
#pragma once

#include <string>

namespace e2e {

// "/a/b" as "Z:\a\b"; other paths as they are.
std::string WindowsPath(const std::string& hostPath);

// The TAVROUpdate.exe built with the loopback endpoint.
std::string UpdaterProgram();
// The test release: TAVROSetUp.exe and the data files the release server
// publishes.
std::string ReleaseDirectory();
// The directory the plain test server serves at "/", from the environment
// variable TAVRO_E2E_SERVED_DIR; empty when there is none.
std::string ServedDirectory();

// Asks the test command for a screenshot of the screen as it is, when it
// set TAVRO_E2E_SCREENSHOT_REQUEST, and waits until it has been taken.
void TakeScreenshot();

}  // namespace e2e
