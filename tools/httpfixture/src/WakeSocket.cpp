/*
 * Makes a loopback UDP socket that is its own peer, so the byte Ring sends arrives on the socket
 * it was sent from.
 */
#include "WakeSocket.h"

#include <stdexcept>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace httpfixture {

namespace {

void CloseSocket(socket_t socket)
{
#ifdef _WIN32
    closesocket(socket);
#else
    ::close(socket);
#endif
}

}  // namespace

// A UDP socket bound to a free loopback port and connected to itself.
WakeSocket::WakeSocket() : socket_(::socket(AF_INET, SOCK_DGRAM, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const auto* generic = reinterpret_cast<sockaddr*>(&address);
    // Order matters: bind picks a port for port 0, getsockname writes it into address, and connect
    // reads it there through generic.
    if (socket_ == INVALID_SOCKET || ::bind(socket_, generic, length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(socket_, generic, length) != 0) {
        // A constructor that throws gets no destructor call, so the socket is closed here.
        if (socket_ != INVALID_SOCKET)
            CloseSocket(socket_);
        throw std::runtime_error("cannot make the server's wake-up socket");
    }
}

WakeSocket::~WakeSocket() { CloseSocket(socket_); }

void WakeSocket::Ring()
{
    const char byte = 1;
    ::send(socket_, &byte, 1, 0);
}

}  // namespace httpfixture
