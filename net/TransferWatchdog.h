// The bounds of a transfer's time, kept whatever the HTTP client does: no
// byte for the longest silence, or a window of the minimum speed that
// brought too little, ends it (TransferLimits.h). The transfer's blocking
// part runs on a thread of the watchdogs' own (kept for the next transfer,
// as a thread costs more than a small file's request) while the transfer's thread
// keeps the time; once a bound is passed it closes the handle, which ends
// a blocked call in WinInet and in the Linux client, and if the call still
// does not return (Wine's WinInet goes on with a read whose handle was
// closed, and applies no receive time-out to it), the transfer leaves it
// behind and fails all the same: the run reaches its end state.
#pragma once

#include "HttpTransfer.h"
#include "win32_api.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TransferWatchdog {
public:
    // What the blocking part may do beyond the client's calls.
    class Access {
    public:
        // The caller's own state may be touched between Enter and Leave
        // alone: false once the transfer has left the part behind, which
        // then must return at once, touching nothing of the caller's.
        bool Enter();
        void Leave();
        // `count` more bytes arrived.
        void Arrived(unsigned long long count);

    private:
        friend class TransferWatchdog;
        struct Shared;
        explicit Access(Shared& shared) : shared_(shared) {}
        Shared& shared_;
    };

    // The blocking part, given the watchdog's transfer buffer
    // (kTransferBufferSize bytes, zeroed once), with its result.
    using Part = std::function<uintptr_t(char* buffer, Access& access)>;

    // Watches `handle` (a request, or the session of a request being
    // opened) from now on, the first byte still to come.
    explicit TransferWatchdog(HINTERNET handle);
    ~TransferWatchdog();
    TransferWatchdog(const TransferWatchdog&) = delete;
    TransferWatchdog& operator=(const TransferWatchdog&) = delete;

    // Runs `part` and waits for it: its result; nothing once a bound ended
    // the transfer (Verdict), the handle then closed and not to be closed
    // again.
    std::optional<uintptr_t> Run(Part part);
    // Silent or TooSlow once a bound ended the transfer, else Complete.
    TransferReport::End Verdict() const;

private:
    class Helper;
    std::shared_ptr<Access::Shared> shared_;
    std::shared_ptr<Helper> helper_;
};
