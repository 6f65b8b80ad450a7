// An HTTP server on its own threads, listening from construction to
// destruction. Responses are scripted per path (Reply) or taken from a
// directory; every request is recorded. It speaks HTTP/1.1 and, unless told
// otherwise, keeps each connection open for further requests.
#pragma once

#include "httpfixture/RecordedRequest.h"
#include "httpfixture/Reply.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace httpfixture {

// What becomes of a connection once a response is sent.
enum class ConnectionPolicy {
    KeepAlive,  // it waits for the next request, up to the idle time
    CloseEach,  // every response says "Connection: close", and it closes
};

class Server {
public:
    // Port 0 takes any free port. Throws std::runtime_error when the
    // address cannot be bound: "cannot listen on ADDRESS:PORT: " and the
    // system's reason.
    explicit Server(uint16_t port = 0, const std::string& bindAddress = "127.0.0.1");
    Server(uint16_t port, const std::string& bindAddress, ConnectionPolicy policy);
    // Ends stalls, waits and open connections at once, then stops.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t Port() const;
    // "http://ADDRESS:PORT" followed by `pathAndQuery`.
    std::string Url(const std::string& pathAndQuery) const;

    // Answers GET requests for exactly `path`; a later reply for the same
    // path replaces the earlier one. Unknown paths get 404.
    void Route(const std::string& path, Reply reply);
    // Serves the files below `directory` under `mountPoint` ("/" or
    // "/name"); false when it is not a directory.
    bool ServeDirectory(const std::string& mountPoint, const std::string& directory);

    std::vector<RecordedRequest> Requests() const;

    // A kept-alive connection that waits longer than `idle` for its next
    // request is closed (5 s until set): a test can make the server drop a
    // connection the client keeps for later. Applies to waits that begin
    // afterwards.
    void CloseIdleConnectionsAfter(std::chrono::milliseconds idle);
    // The connections accepted so far.
    size_t AcceptedConnections() const;

    // From now on each request goes, once answered, to `listener` with the
    // status sent, instead of into Requests(): a long-running server keeps
    // no history. Called on the server's threads, maybe at the same time.
    using RequestListener = std::function<void(const RecordedRequest&, int status)>;
    void ReportRequestsTo(RequestListener listener);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace httpfixture
