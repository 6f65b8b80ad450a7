#include "LoopbackTest.h"

// Before PlatformTesting.h: Winsock's header must come before windows.h.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "PlatformTesting.h"

#include <stdexcept>

namespace nettest {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
using AddressLength = int;
constexpr Socket kNoSocket = INVALID_SOCKET;

void closeSocket(Socket socket) { ::closesocket(socket); }
#else
using Socket = int;
using AddressLength = socklen_t;
constexpr Socket kNoSocket = -1;

void closeSocket(Socket socket) { ::close(socket); }
#endif

}  // namespace

ScopedTransferTimeouts::ScopedTransferTimeouts(unsigned connectMs, unsigned receiveMs)
{
    platform_testing::SetTransferTimeouts(connectMs, receiveMs);
}

ScopedTransferTimeouts::~ScopedTransferTimeouts()
{
    platform_testing::SetTransferTimeouts(60000, 30000);
}

RefusingPort::RefusingPort()
{
#ifdef _WIN32
    WSADATA winsock;
    WSAStartup(MAKEWORD(2, 2), &winsock);
#endif
    const Socket bound = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    AddressLength length = sizeof address;
    if (bound == kNoSocket || ::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback port to refuse connections on");
    socket_ = static_cast<int>(bound);
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    closeSocket(static_cast<Socket>(socket_));
#ifdef _WIN32
    WSACleanup();
#endif
}

std::string RefusingPort::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace nettest
