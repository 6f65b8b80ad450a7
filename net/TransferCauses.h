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

// A system error code in words, for the causes a run meets writing a file
// ("no space left on the disk (error 112)"); any other by its number.
std::string SystemErrorText(DWORD error);

// The words for one of WinInet's error codes (GetLastError after the call
// that failed), or "error N" for one the table does not know.
std::string InternetErrorWords(DWORD code);
