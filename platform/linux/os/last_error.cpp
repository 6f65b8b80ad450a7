/*
 * Keeps one Win32 error code per thread, set directly or translated from errno.
 */
#include "last_error.h"

#include <cerrno>

namespace {
// Each thread starts at ERROR_SUCCESS and never sees another's code; reading does not reset it.
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD Win32ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // Unlisted values still give a failure code, so an error is never recorded as success.
    default:
        return ERROR_GEN_FAILURE;
    }
}

void SetLastErrorCode(DWORD code)
{
    lastError = code;
}

// Pass errno before another call can change it.
void SetLastErrorFromErrno(int error)
{
    lastError = Win32ErrorFromErrno(error);
}

DWORD GetLastError()
{
    return lastError;
}
