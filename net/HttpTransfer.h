// HTTP GET of one URL, read to the end of its body. Each call opens and
// closes its own handles; nothing is shared, cached or retried. Both block
// and are meant for the worker thread.
#pragma once

#include "CString.h"
#include "win32_api.h"

// An internet session named "Agent<ms counter>", using the system's proxy
// configuration, or NULL.
HINTERNET OpenInternetSession();

// The body as text (each read's bytes up to its first NUL), or "Error"
// when the transfer fails or the server answers with a status of 400 or
// above. An empty body gives the empty text.
CString FetchUrlText(CString url);

// Stores the body at `localPath`: 0 once the whole body is there, -1
// otherwise. The file is replaced in one step only after a complete
// transfer, so a failure leaves an existing file as it was.
int DownloadUrlToFile(CString url, CString localPath);
