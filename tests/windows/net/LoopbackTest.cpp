// The net tests' helpers over the Windows system calls.
#include "LoopbackTest.h"

#include <winsock2.h>

#include <cstdlib>
#include <stdexcept>

#include "PlatformTesting.h"

namespace nettest {

ScopedTransferTimeouts::ScopedTransferTimeouts(unsigned connectMs, unsigned receiveMs)
{
    platform_testing::SetTransferTimeouts(connectMs, receiveMs);
}

// Sets fixed values rather than those in force before the constructor, so the end of a nested
// scope also ends the outer scope's timeouts.
ScopedTransferTimeouts::~ScopedTransferTimeouts() { platform_testing::SetTransferTimeouts(60000, 30000); }

// Binds a port without ever listening on it: connections to it are refused, and the bound socket
// keeps the port taken for the object's lifetime.
RefusingPort::RefusingPort()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET bound = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0, so bind picks a free port; getsockname then writes the chosen one back
    // into address.
    int length = sizeof address;
    if (bound == INVALID_SOCKET || ::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback port to refuse connections on");
    socket_ = static_cast<int>(bound);
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    closesocket(static_cast<SOCKET>(socket_));
    WSACleanup();
}

std::string RefusingPort::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace nettest
