// The calling thread's last error, as GetLastError reports it.
//
// errno values map onto the Win32 codes the callers can tell apart:
//   ENOENT                       -> ERROR_FILE_NOT_FOUND
//   ENOTDIR                      -> ERROR_PATH_NOT_FOUND
//   EACCES, EPERM, EROFS, EISDIR -> ERROR_ACCESS_DENIED
//   EEXIST                       -> ERROR_ALREADY_EXISTS
//   ENOTEMPTY                    -> ERROR_DIR_NOT_EMPTY
//   ENOSPC, EDQUOT, EFBIG        -> ERROR_DISK_FULL
//   ENAMETOOLONG                 -> ERROR_FILENAME_EXCED_RANGE
//   EINVAL                       -> ERROR_INVALID_PARAMETER
//   anything else                -> ERROR_GEN_FAILURE
#pragma once

#include "win32_api.h"

void SetLastErrorCode(DWORD code);
// Records `error` (an errno value) in its Win32 form.
void SetLastErrorFromErrno(int error);
DWORD Win32ErrorFromErrno(int error);
