/*
 * Turns backslashes into slashes; a null path becomes an empty one, never absolute.
 */
#include "native_path.h"

#include <algorithm>

std::string NativePath(const char* path)
{
    std::string native = path ? path : "";
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

bool IsAbsoluteNativePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}
