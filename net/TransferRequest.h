// The request both transfer operations send, and how both read its body.
#pragma once

#include "CString.h"
#include "win32_api.h"

#include <functional>

// Every read asks for at most this much, into a buffer of kTransferBufferSize.
constexpr DWORD kTransferReadSize = 16384;
constexpr size_t kTransferBufferSize = 65536;

// GET `url` on `session`, uncached, accepting anything. NULL when it cannot
// be opened or the status is 400 or above (the error page is not the
// resource); the session stays open either way.
HINTERNET OpenTransferRequest(HINTERNET session, const CString& url);

// Where the body goes, a read's bytes at a time; false when it cannot take
// them, which fails the transfer.
using BodySink = std::function<bool(const char* bytes, DWORD count)>;

// Reads the whole body of `request` into `sink`; true once all of it has
// arrived and been taken. The transfer fails when the body grows past
// `maxBytes`, when it arrives slower than the minimum speed
// (TransferLimits.h), or when it is not the length the response announced:
// WinInet ends a body that the connection cut short as it ends a complete
// one.
bool ReadBody(HINTERNET request, unsigned long long maxBytes, const BodySink& sink);
