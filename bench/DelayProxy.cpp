#include "DelayProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace {

using Clock = std::chrono::steady_clock;

// Read at most this much at a time: behind a rate limit, the bytes of one
// read leave together once the link has carried them all.
constexpr size_t kChunk = 16384;
// What a direction holds before it stops reading: without a limit, enough
// for several GB/s at any delay the benchmarks use.
constexpr uint64_t kHeldWithoutLimit = 64ull << 20;
// With a limit, what the link carries in flight and a router's small queue.
constexpr uint64_t kQueueBehindLimit = 256 << 10;

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The proxy's own writes leave as soon as their time has come: Nagle's wait
// for an acknowledgement would add a delay of its own.
void SendAtOnce(int socket)
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

timespec Until(Clock::time_point when)
{
    const auto left = std::max(Clock::duration::zero(), when - Clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
}

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    size_t written = 0;
};

}  // namespace

struct DelayProxy::Connection {
    int client = -1;
    int server = -1;
    Clock::time_point accepted;

    ~Connection()
    {
        close(client);
        close(server);
    }
    // Ends both directions: their reads see the end, their writes fail.
    void Abort() const
    {
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
    }
};

DelayProxy::DelayProxy(uint16_t port, uint16_t serverPort, const LinkShape& link)
    : serverPort_(serverPort), link_(link)
{
    if (pipe2(stop_, O_CLOEXEC) != 0) {
        failure_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(port);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        failure_ = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        close(listener);
        return;
    }
    listener_ = listener;
    acceptor_ = std::thread([this] { Accept(); });
}

DelayProxy::~DelayProxy()
{
    if (stop_[1] >= 0) {
        const char byte = 0;
        (void)!write(stop_[1], &byte, 1);
    }
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread& thread : threads_)
        thread.join();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
}

void DelayProxy::Accept()
{
    for (;;) {
        pollfd fds[] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents == 0)
            continue;
        auto connection = std::make_shared<Connection>();
        connection->client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        connection->accepted = Clock::now();
        if (connection->client < 0 || Lost())
            continue;
        connection->server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in server = Loopback(serverPort_);
        if (connect(connection->server, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0)
            continue;
        SendAtOnce(connection->client);
        SendAtOnce(connection->server);
        std::lock_guard<std::mutex> hold(threadsLock_);
        threads_.emplace_back([this, connection] { Forward(connection, true); });
        threads_.emplace_back([this, connection] { Forward(connection, false); });
    }
}

void DelayProxy::Forward(std::shared_ptr<Connection> connection, bool towardClient)
{
    const int from = towardClient ? connection->server : connection->client;
    const int to = towardClient ? connection->client : connection->server;
    std::atomic<uint64_t>& written = towardClient ? toClients_ : toServer_;
    const Clock::duration delay = link_.oneWayDelay;
    const uint64_t holds = link_.bytesPerSecond == 0
                               ? kHeldWithoutLimit
                               : link_.bytesPerSecond * static_cast<uint64_t>(link_.oneWayDelay.count()) / 1000000 +
                                     kQueueBehindLimit;
    // The handshake: the client sends once the server's answer has come
    // back, one round trip after it connected; the server, once the
    // client's acknowledgement has reached it, half a round trip later.
    Clock::time_point linkFree = connection->accepted + (towardClient ? 3 : 2) * delay;
    std::deque<Chunk> held;
    uint64_t heldBytes = 0;
    bool ended = false;
    Clock::time_point endDue;
    char buffer[kChunk];
    for (;;) {
        if (Lost()) {
            connection->Abort();
            return;
        }
        const Clock::time_point now = Clock::now();
        if (ended && held.empty() && now >= endDue) {
            shutdown(to, SHUT_WR);
            return;
        }
        pollfd fds[3] = {{stop_[0], POLLIN, 0}};
        nfds_t count = 1;
        const bool reading = !ended && heldBytes < holds;
        if (reading)
            fds[count++] = {from, POLLIN, 0};
        const bool due = !held.empty() && now >= held.front().due;
        if (due)
            fds[count++] = {to, POLLOUT, 0};
        timespec wait{};
        const timespec* timeout = nullptr;
        if (!due && (!held.empty() || ended)) {
            wait = Until(held.empty() ? endDue : held.front().due);
            timeout = &wait;
        }
        if (ppoll(fds, count, timeout, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (reading && fds[1].revents != 0) {
            const ssize_t got = recv(from, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                const auto carrying =
                    link_.bytesPerSecond == 0
                        ? Clock::duration::zero()
                        : std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
                              static_cast<int64_t>(static_cast<uint64_t>(got) * 1000000000 / link_.bytesPerSecond)));
                linkFree = std::max(Clock::now(), linkFree) + carrying;
                held.push_back({linkFree + delay, std::string(buffer, static_cast<size_t>(got))});
                heldBytes += static_cast<uint64_t>(got);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                ended = true;
                endDue = std::max(Clock::now(), linkFree) + delay;
            }
        }
        if (due && fds[count - 1].revents != 0) {
            Chunk& head = held.front();
            size_t length = head.bytes.size() - head.written;
            if (towardClient && link_.lostAfter != 0)
                length = std::min<uint64_t>(length, link_.lostAfter - std::min(link_.lostAfter, written.load()));
            const ssize_t sent = send(to, head.bytes.data() + head.written, length, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent > 0) {
                head.written += static_cast<size_t>(sent);
                written += static_cast<uint64_t>(sent);
                heldBytes -= static_cast<uint64_t>(sent);
                if (head.written == head.bytes.size())
                    held.pop_front();
            } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                connection->Abort();
                return;
            }
        }
    }
}
