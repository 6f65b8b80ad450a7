// One accepted connection, as httplib reads requests from it and writes
// responses to it. Written over the socket calls that Windows and POSIX
// share. Every wait ends as soon as the connection is shut down, from any
// thread: that is how a stopping server ends idle kept-alive connections at
// once.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace httpfixture {

class Connection : public httplib::Stream {
public:
    explicit Connection(socket_t socket);
    ~Connection() override;  // closes the socket
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Waits up to `idle` for the next request; false when none began, or
    // the peer closed the connection.
    bool WaitForRequest(std::chrono::milliseconds idle) const;
    // Ends every wait and every later read and write; safe from any thread.
    void ShutDown();

    // Sends `bytes` as they are, instead of the response httplib is about
    // to write, which is then dropped; the connection ends after it.
    void SendRaw(const std::string& bytes);
    bool SentRaw() const { return sentRaw_; }

    // The connection whose request this thread is answering, or nullptr.
    static Connection* Answering();
    // Makes `connection` the one this thread answers, for the scope.
    class AnsweringScope {
    public:
        explicit AnsweringScope(Connection& connection);
        ~AnsweringScope();
        AnsweringScope(const AnsweringScope&) = delete;
        AnsweringScope& operator=(const AnsweringScope&) = delete;
    };

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

private:
    ssize_t Send(const char* ptr, size_t size);

    socket_t socket_;
    bool sentRaw_ = false;
    // httplib reads a request line by line, a byte at a time: reads come
    // from here, refilled a receive call at a time.
    char buffered_[4096];
    size_t bufferedStart_ = 0;
    size_t bufferedEnd_ = 0;
};

}  // namespace httpfixture
