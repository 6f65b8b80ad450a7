// A picture of a window as the screen shows it, for a person to look at.
#pragma once

#include <string>

#include "DialogProbe.h"

namespace e2e {

// Saves the screen's pixels under the dialog as a PNG file at `path`,
// making its directory; a failure is reported as a test failure.
void SaveScreenshot(const DialogProbe& dialog, const std::string& path);

}  // namespace e2e
