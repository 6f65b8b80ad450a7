// Why a transfer failed, in words: the one table for both targets, so that
// the same cause reads the same in every run's log, whichever HTTP client
// found it.
#pragma once

#include "HttpTransfer.h"

#include <string>

// How the transfer ended, with its cause when the platform named one:
// "no response (the server's certificate has expired)". Empty for a
// complete transfer.
std::string TransferFailure(const TransferReport& report);

// The words for one of WinInet's error codes (GetLastError after the call
// that failed), or "error N" for one the table does not know.
std::string InternetErrorWords(DWORD code);
