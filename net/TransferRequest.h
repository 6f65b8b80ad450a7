// The request both transfer operations send.
#pragma once

#include "CString.h"
#include "win32_api.h"

// Every read asks for this much, into a buffer of kTransferBufferSize.
constexpr DWORD kTransferReadSize = 16384;
constexpr size_t kTransferBufferSize = 65536;

// GET `url` on `session`, uncached, accepting anything. NULL when it cannot
// be opened or the status is 400 or above (the error page is not the
// resource); the session stays open either way.
HINTERNET OpenTransferRequest(HINTERNET session, const CString& url);

// Whether a body that ended after `received` bytes is whole. WinInet ends a
// body that the connection cut short as it ends a complete one, so the
// length the response announced, when it announced one, decides.
bool IsWholeBody(HINTERNET request, unsigned long long received);
