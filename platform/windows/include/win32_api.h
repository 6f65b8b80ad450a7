// The operating-system interface the updater is written against, for the
// Windows build: the system's own headers. The Linux build declares the same
// names in its own win32_api.h.
#pragma once

// The program uses std::min and std::max, never the macros.
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <commctrl.h>
#include <mbstring.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <wininet.h>
