// A socket that every connection's wait watches besides its own, so that a
// stopping server wakes them all with one datagram. Shutting a socket down
// wakes a wait on it on Linux, but not under Wine, where an idle kept-alive
// connection would hold the server's stop for its whole idle time.
#pragma once

#include <httplib.h>

namespace httpfixture {

class WakeSocket {
public:
    WakeSocket();  // throws std::runtime_error when no socket can be made
    ~WakeSocket();
    WakeSocket(const WakeSocket&) = delete;
    WakeSocket& operator=(const WakeSocket&) = delete;

    // Readable from the first Ring on, for good: nothing ever reads it.
    socket_t Socket() const { return socket_; }
    void Ring();

private:
    socket_t socket_;
};

}  // namespace httpfixture
