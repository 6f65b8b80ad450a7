// What one update run works with, captured when the worker starts and handed
// from phase to phase.
#pragma once

#include "RunDisplay.h"
#include "RunLog.h"
#include "VersionReply.h"
#include "InstallTransaction.h"
#include "framework.h"

#include <vector>

struct UpdateRun {
    RunDisplay* display = nullptr;
    CString installDirectory;  // the current directory when the worker started
    CString tempDirectory;     // ends with a separator
    CString workDirectory;     // this user's own, in the temporary directory; ends with a separator
    CString installedVersion;
    VersionOffer offer;
    CString newVersion;               // what the record holds once the update is installed
    InstallRequest installation;  // the files downloaded, each name once, and what the list names
    RunLog log;
};
