// The name a listed file is staged and installed under, and which names a
// client can install. One rule for every part that decides it: the client
// before it stages a file, the installation and its recovery before they
// touch one, the release server before it publishes one (with a stricter
// set of characters of its own on top), and the fuzz target that checks
// the client's paths. A release the server lets through is one every client
// installs.
#pragma once

#include "framework.h"

#include <string>
#include <string_view>

// The installation's own files beside a target: its new copy before it is
// switched in, and the old file once moved aside. No installed file ends
// so (in any letter case): its name would meet another file's.
constexpr char kNewCopySuffix[] = ".tavro-new";
constexpr char kBackupSuffix[] = ".tavro-old";

// The URL's text after its last '/', byte for byte: a query, a fragment,
// percent escapes all stay part of it.
CString LocalFileName(const CString& url);

// Why a client cannot install a file of `name`, in a few words ("is a
// device name on Windows"); empty when it can. It can when the name is a
// file directly inside a directory on every system the program runs on,
// and the same file on each: not empty; without a separator, a drive colon,
// a control byte or any of <>"|?* (a backslash would reach outside the
// staging directory); not ending in '.' or ' ', which Windows drops, so
// that the file would be another one; not a name Windows takes for a
// device (IsWindowsDeviceName), where a download would write to the
// device; not ending as the installation's own files do.
std::string WhyNotInstallable(std::string_view name);
bool IsInstallableName(std::string_view name);

// CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$ and CONOUT$, in
// any letter case, with or without an extension ("nul.txt", "COM1.dll"):
// Windows takes the part before the first '.', less the spaces that end it.
bool IsWindowsDeviceName(std::string_view name);

// Whether `name` ends with kNewCopySuffix or kBackupSuffix, or with
// kBackupSuffix alone, in any letter case.
bool IsInstallationName(std::string_view name);
bool IsBackupName(std::string_view name);

// `name` as Windows compares file names here: ASCII letters in one case,
// the second byte of a GBK character never folded. Two names of one
// release that fold alike would be installed as one file on Windows.
std::string FoldedName(std::string_view name);
