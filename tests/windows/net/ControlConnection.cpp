/*
 * Carries each request to the fixture server's control port on a TCP connection of its own.
 * Control connects, sends the whole request, reads until the peer closes, then splits the text it
 * got into status and body. Callers pass query values through QueryEscaped first, because Control
 * writes the target into the request line unchanged.
 */
#include "ControlConnection.h"

#include <winsock2.h>

#include <stdexcept>

namespace remote_fixture {

namespace {

struct WinsockSession {
    WinsockSession()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockSession() { WSACleanup(); }
};

class Socket {
public:
    Socket() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
    ~Socket()
    {
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return socket_; }

private:
    SOCKET socket_;
};

void sendAll(SOCKET socket, const std::string& bytes)
{
    size_t sent = 0;
    // send may take fewer bytes than offered: if 6 of 10 go out, the next call starts at offset 6
    // with the 4 left.
    while (sent < bytes.size()) {
        const int count = ::send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (count <= 0)
            throw std::runtime_error("the fixture server's control connection broke");
        sent += static_cast<size_t>(count);
    }
}

std::string receiveAll(SOCKET socket)
{
    std::string bytes;
    char buffer[16384];
    // Only the peer closing its side (a count of 0) ends the answer; no Content-Length is
    // consulted, so a connection kept open would block here.
    for (;;) {
        const int count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count < 0)
            throw std::runtime_error("the fixture server's control connection broke");
        if (count == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(count));
    }
}

}  // namespace

std::string Control(const std::string& method, const std::string& target, const std::string& body)
{
    // Has to precede the socket, which cannot be created before Winsock starts. Being static, it
    // starts once and lasts until the program exits.
    static WinsockSession winsock;
    Socket connection;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(TAVRO_FIXTURE_CONTROL_PORT);
    if (connection.get() == INVALID_SOCKET ||
        ::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("no fixture server on 127.0.0.1:" + std::to_string(TAVRO_FIXTURE_CONTROL_PORT) +
                                 " (tavro-fixture-server of the native build)");
    sendAll(connection.get(), method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string answer = receiveAll(connection.get());

    const size_t headersEnd = answer.find("\r\n\r\n");
    const size_t statusAt = answer.find(' ');
    if (headersEnd == std::string::npos || statusAt == std::string::npos)
        throw std::runtime_error("the fixture server gave no HTTP answer");
    const std::string content = answer.substr(headersEnd + 4);
    // In "HTTP/1.0 200 OK" the first space is at index 8, so the code is read from index 9. Any
    // other code, even 201, throws with the body as the reason.
    if (answer.compare(statusAt + 1, 3, "200") != 0)
        throw std::runtime_error(method + " " + target + ": " + answer.substr(statusAt + 1, 3) + " " + content);
    return content;
}

std::string QueryEscaped(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    // Unsigned, so that bytes from 0x80 up still give hex indexes of 0 to 15: 0xE9 becomes %E9.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    return escaped;
}

}  // namespace remote_fixture
