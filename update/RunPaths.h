// The paths a run works with: the update list and the staging directory,
// both in its working directory (WorkDirectory.h), its log, and the setup
// program it opens.
#pragma once

#include "framework.h"

// The directory the program was started in, where it installs: the
// process's current directory.
CString InstallDirectory();

// The working directory followed by "TemUpLst.ini".
CString UpdateListPath(const CString& workDirectory);
// The working directory followed by "upTemp\"; it ends with a separator.
CString StagingDirectory(const CString& workDirectory);
// A directory as the shell names it for a delete: without its trailing
// separator.
CString WithoutTrailingSeparator(const CString& directory);

// Where the run's log goes (RunLog.h): "TAVROUpdate.log" in the temporary
// directory when it is this user's own (PrivateDirectory.h), as a user's
// temporary directory on Windows is; where others may write it too (Linux's
// /tmp), anyone could take the name first or plant a link there, so the
// log goes beside the version record instead, in a directory only the user
// (on Windows, the administrators) may write.
CString RunLogPath(const CString& tempDirectory);

// The setup program's name, "TAVROSetUp.exe".
extern const char kSetupProgramName[];
// The file name of the running program, the updater itself; empty when
// the system does not say.
CString RunningProgramName();

// "TAVROSetUp.exe" in the install directory, which ends with a separator
// only when it is a drive's root.
CString SetupProgramPath(const CString& installDirectory);

// Whether the run may delete below `tempDirectory`: only when it is an
// absolute path ending with a separator. A temporary directory that could
// not be queried would make the run's paths relative to the install
// directory, and a delete there would remove the user's files.
bool IsUsableTempDirectory(const CString& tempDirectory);
