// Paths as the program writes them ("C:\dir\file" style) turned into Linux
// paths. Every stand-in that takes a path goes through here.
#pragma once

#include <string>

// `path` with every '\' turned into '/'. Paths on Linux are not GBK text
// (the system part is usually UTF-8, the program's own part is ASCII), so a
// backslash is always a separator here, never the second byte of a character.
std::string NativePath(const char* path);

// True for a path that starts at the root. The file operations refuse any
// other, so that nothing is ever resolved against the current directory.
bool IsAbsoluteNativePath(const std::string& path);
