/*
 * Joins two strings into one path; the zeroed buffer supplies both closing zeros, as the copies
 * bring none.
 */
#include "PathList.h"

#include <cstring>

bool FillPathList(char (&list)[kPathListSize], const char* first, const char* second)
{
    std::memset(list, 0, sizeof list);
    const size_t firstLength = std::strlen(first);
    const size_t secondLength = std::strlen(second);
    // 254 bytes fit, 255 do not.
    if (firstLength + secondLength > kPathListSize - 2)
        return false;
    std::memcpy(list, first, firstLength);
    std::memcpy(list + firstLength, second, secondLength);
    return true;
}
