// Everything the program uses of its framework and of the operating system.
#pragma once

#include "CDialog.h"
#include "CFile.h"
#include "CString.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "win32_api.h"
