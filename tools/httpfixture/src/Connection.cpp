#include "Connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <netinet/tcp.h>
#include <poll.h>
#endif

namespace httpfixture {

namespace {

// httplib's own limits for a request to arrive and a response to drain,
// once a request has begun.
constexpr int kReadTimeoutMs = CPPHTTPLIB_READ_TIMEOUT_SECOND * 1000;
constexpr int kWriteTimeoutMs = CPPHTTPLIB_WRITE_TIMEOUT_SECOND * 1000;

#ifdef _WIN32
constexpr int kShutBoth = SD_BOTH;
constexpr int kSendFlags = 0;
#else
constexpr int kShutBoth = SHUT_RDWR;
// A peer that is gone must fail the send, not raise SIGPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// Whether `events` came within `timeoutMs`. A shut-down socket reports
// itself ready, so waits end with it.
bool WaitFor(socket_t socket, short events, long long timeoutMs)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = events;
    const int wait = static_cast<int>(std::min<long long>(timeoutMs, 1 << 30));
#ifdef _WIN32
    return WSAPoll(&entry, 1, wait) > 0;
#else
    int ready;
    do
        ready = ::poll(&entry, 1, wait);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
#endif
}

// The numeric address and port of `address`.
void Describe(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

thread_local Connection* answering = nullptr;

}  // namespace

Connection::Connection(socket_t socket) : socket_(socket)
{
    // httplib writes a response's headers and its body apart; waiting to
    // send the body until the client acknowledges the headers would cost a
    // delayed acknowledgement (about 40 ms) for every response on a
    // connection kept open.
    int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

Connection::~Connection()
{
    ShutDown();
#ifdef _WIN32
    closesocket(socket_);
#else
    ::close(socket_);
#endif
}

bool Connection::WaitForRequest(std::chrono::milliseconds idle) const
{
    return bufferedStart_ < bufferedEnd_ || WaitFor(socket_, POLLIN, idle.count());
}

void Connection::ShutDown()
{
    ::shutdown(socket_, kShutBoth);
}

void Connection::SendRaw(const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t count = Send(bytes.data() + sent, bytes.size() - sent);
        if (count <= 0)
            break;
        sent += static_cast<size_t>(count);
    }
    sentRaw_ = true;
}

Connection* Connection::Answering() { return answering; }

Connection::AnsweringScope::AnsweringScope(Connection& connection) { answering = &connection; }

Connection::AnsweringScope::~AnsweringScope() { answering = nullptr; }

bool Connection::is_readable() const
{
    return bufferedStart_ < bufferedEnd_ || WaitFor(socket_, POLLIN, kReadTimeoutMs);
}

bool Connection::is_writable() const { return WaitFor(socket_, POLLOUT, kWriteTimeoutMs); }

ssize_t Connection::read(char* ptr, size_t size)
{
    if (bufferedStart_ == bufferedEnd_) {
        if (!is_readable())
            return -1;
        const int count = ::recv(socket_, buffered_, static_cast<int>(sizeof buffered_), 0);
        if (count <= 0)
            return count;
        bufferedStart_ = 0;
        bufferedEnd_ = static_cast<size_t>(count);
    }
    const size_t count = std::min(size, bufferedEnd_ - bufferedStart_);
    std::memcpy(ptr, buffered_ + bufferedStart_, count);
    bufferedStart_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t Connection::write(const char* ptr, size_t size)
{
    // After raw bytes, httplib's own response must not follow them.
    if (sentRaw_)
        return -1;
    return Send(ptr, size);
}

ssize_t Connection::Send(const char* ptr, size_t size)
{
    if (!is_writable())
        return -1;
    const int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
    return ::send(socket_, ptr, chunk, kSendFlags);
}

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        Describe(address, length, ip, port);
}

void Connection::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        Describe(address, length, ip, port);
}

}  // namespace httpfixture
