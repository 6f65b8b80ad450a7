#include "LoopbackTest.h"

#include "PlatformTesting.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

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
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback port to refuse connections on");
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(socket_);
}

std::string RefusingPort::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace nettest
