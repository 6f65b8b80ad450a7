// The bounds of a transfer's time, kept whatever the HTTP client does: no
// byte for the longest silence, or a window of the minimum speed that
// brought too little, ends it (TransferLimits.h). The client's blocking
// calls run on a thread of the watchdog's own while the transfer's thread
// keeps the time; once a bound is passed it closes the handle, which ends
// the call in WinInet and in the Linux client, and if the call still does
// not return (Wine's WinInet goes on with a read whose handle was closed,
// and applies no receive time-out to it), the transfer leaves it behind
// and fails all the same: the run reaches its end state.
#pragma once

#include "HttpTransfer.h"
#include "win32_api.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class TransferWatchdog {
public:
    // A blocking call of the client, given the watchdog's transfer buffer
    // (kTransferBufferSize bytes, zeroed once), a number and a text to fill
    // in (such as an error and its text, which the client keeps for the
    // calling thread).
    // It must touch nothing else of the caller's: a call left behind may
    // return later, after the transfer. Its result as an integer (a BOOL,
    // or a handle).
    using Call = std::function<uintptr_t(char* buffer, DWORD& number, std::string& text)>;

    // Watches calls on `handle` (a request, or the session of a request
    // being opened), the first byte still to come.
    explicit TransferWatchdog(HINTERNET handle);
    ~TransferWatchdog();
    TransferWatchdog(const TransferWatchdog&) = delete;
    TransferWatchdog& operator=(const TransferWatchdog&) = delete;

    // Runs `call` and waits for it: its result, with the buffer, the number
    // and the text as it left them; nothing once a bound ended the transfer
    // (Verdict), the handle then closed.
    std::optional<uintptr_t> Run(Call call, const char*& buffer, DWORD& number, std::string& text);
    // `count` more bytes arrived.
    void Arrived(unsigned long long count);
    // Complete while no bound was passed; else Silent or TooSlow, and the
    // handle is closed and must not be closed again.
    TransferReport::End Verdict() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
