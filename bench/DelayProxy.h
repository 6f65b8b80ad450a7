// A link with latency between clients and a server on 127.0.0.1, for the
// benchmarks: a TCP forwarder that holds the bytes of each direction for a
// fixed one-way delay, in order, and can limit each direction's rate.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LinkShape {
    std::chrono::microseconds oneWayDelay{0};
    uint64_t bytesPerSecond = 0;  // of each direction; 0: no limit
    // Once this many bytes have reached the clients, every connection is
    // closed and each new one closed at once, as a link that is lost;
    // 0: never.
    uint64_t lostAfter = 0;
};

// Listens on 127.0.0.1:`port` and forwards each connection to a connection
// of its own to 127.0.0.1:`serverPort`, opened when the client's is
// accepted. A chunk of bytes read from one side is written to the other
// once its time has come: the delay after it was read, later behind a rate
// limit (it waits for the link to carry the bytes before it). The first
// bytes of a connection wait one round trip more, as a TCP handshake makes
// them. A direction holds what its link carries in flight and a little
// more before it stops reading, so that a fast sender is held back as by
// a real link. An end of stream is forwarded the same way, after the bytes
// before it. Counts are of payload, without TCP's headers.
class DelayProxy {
public:
    DelayProxy(uint16_t port, uint16_t serverPort, const LinkShape& link);
    // Closes every connection.
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    bool Ready() const { return listener_ >= 0; }
    // Why it is not ready.
    const std::string& Failure() const { return failure_; }

    // The bytes written to the clients, and to the server, so far.
    uint64_t BytesToClients() const { return toClients_; }
    uint64_t BytesToServer() const { return toServer_; }

    struct Connection;

private:
    void Accept();
    void Forward(std::shared_ptr<Connection> connection, bool towardClient);
    bool Lost() const { return link_.lostAfter != 0 && toClients_ >= link_.lostAfter; }

    const uint16_t serverPort_;
    const LinkShape link_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};  // readable once the proxy is to end
    std::string failure_;
    std::atomic<uint64_t> toClients_{0};
    std::atomic<uint64_t> toServer_{0};
    std::mutex threadsLock_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};
