// The time-outs every new request takes, adjustable by tests.
#pragma once

#include "win32_api.h"

namespace wininet {

struct TransferTimeouts {
    DWORD connectMs;
    DWORD receiveMs;
};

TransferTimeouts CurrentTransferTimeouts();

}  // namespace wininet
