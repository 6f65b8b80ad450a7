// The version record: which version of the product this machine has, kept in
// "TAVROUpdate.ini" in the Windows directory (the user's configuration
// directory on Linux), section "Version", keys "Ver" and "Author".
#pragma once

#include "framework.h"

// The version a machine has before its first update, and the one a missing
// record reads as.
extern const char kInitialVersion[];

// The longest version the record holds: a read gives at most this many bytes.
constexpr int kLongestVersion = MAX_PATH - 1;

CString VersionRecordPath();
// The directory that holds the record, and a file of the program's own
// beside it: found whatever directory the program was started in.
CString VersionRecordDirectory();
CString BesideVersionRecord(const char* name);
// Writes the initial record when the record reads as the initial version;
// returns the version read.
CString SeedVersionRecord();
CString ReadInstalledVersion();
// FALSE when the record could not be written; it then keeps what it had.
BOOL WriteInstalledVersion(CString version);
// Puts back the key only seeding writes ("Author") when the record has lost
// it: on Windows the system's profile writer rewrites the record in place,
// so a power cut while it wrote the version may leave the record empty, and
// the installation's recovery writes the version again but knows no other key.
void RestoreRecordAuthor();

// Whether the record, once it holds `version`, reads it back byte for byte.
// It does not for a version longer than kLongestVersion (a read cuts it),
// with a line break or a zero byte (it would end the line or the text), or
// one a profile read would change: blanks at either end, or the whole
// version in quotes.
bool IsRecordableVersion(const CString& version);
