#include "httpfixture/Server.h"

#include "Connection.h"
#include "Exchange.h"
#include "StopSignal.h"
#include "WakeSocket.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace httpfixture {

namespace {

// How long a kept-alive connection may wait for its next request: httplib's
// own keep-alive time-out, and Apache's.
constexpr long long kDefaultIdleMs = 5000;
// The requests one connection takes, which httplib announces in each
// response's Keep-Alive header: more than any run or benchmark makes.
constexpr size_t kRequestsPerConnection = 1000000;

RecordedRequest RecordOf(const httplib::Request& request)
{
    RecordedRequest record;
    record.method = request.method;
    record.path = request.path;
    size_t question = request.target.find('?');
    if (question != std::string::npos)
        record.query = request.target.substr(question + 1);
    for (const auto& header : request.headers)
        record.headers.emplace_back(header.first, header.second);
    return record;
}

// Why the last socket call failed, in words: "address already in use".
std::string LastSocketError()
{
#ifdef _WIN32
    const int error = WSAGetLastError();
#else
    const int error = errno;
#endif
    std::string reason = std::system_category().message(error);
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back())))
        reason.pop_back();
    if (!reason.empty())
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

}  // namespace

struct Server::State {
    // httplib's server with our own handling of each connection: it keeps a
    // connection open for the next request as long as the policy and the
    // idle time allow, and a stop ends it at once.
    class Http : public httplib::Server {
    public:
        explicit Http(State& state) : state_(state) {}

        // Reads one request from `connection` and answers it; false when the
        // connection must end.
        bool AnswerOne(Connection& connection, bool closeAfter)
        {
            Connection::AnsweringScope scope(connection);
            bool closedByClient = false;
            return process_request(connection, closeAfter, closedByClient, nullptr) && !closedByClient &&
                   !closeAfter && !connection.SentRaw();
        }

    private:
        bool process_and_close_socket(socket_t socket) override
        {
            state_.Serve(socket);
            return true;
        }

        State& state_;
    };

    Http http{*this};
    const ConnectionPolicy policy;
    std::string address;
    int port = 0;
    std::thread listener;
    std::atomic<bool> listenEnded{false};
    StopSignal stop;

    mutable std::mutex lock;
    std::map<std::string, Reply> routes;
    std::vector<RecordedRequest> received;

    RequestListener reportTo;  // when set, requests are reported, not kept

    std::atomic<size_t> accepted{0};
    std::atomic<long long> idleMs{kDefaultIdleMs};
    std::mutex connectionsLock;
    std::set<Connection*> open;  // shut down when the server stops
    bool stopping = false;
    WakeSocket wake;

    // Answers requests on `socket` until the connection ends.
    void Serve(socket_t socket)
    {
        Connection connection(socket, wake.Socket());
        ++accepted;
        if (!Track(connection))
            return;
        for (size_t answered = 1; connection.WaitForRequest(std::chrono::milliseconds(idleMs.load())); ++answered) {
            const bool last = policy == ConnectionPolicy::CloseEach || answered == kRequestsPerConnection;
            if (!http.AnswerOne(connection, last))
                break;
        }
        std::lock_guard<std::mutex> hold(connectionsLock);
        open.erase(&connection);
    }

    // False when the server is stopping and `connection` must end now.
    bool Track(Connection& connection)
    {
        std::lock_guard<std::mutex> hold(connectionsLock);
        if (stopping)
            return false;
        open.insert(&connection);
        return true;
    }

    // Ends every open connection, idle or not, and every later one.
    void ShutDownConnections()
    {
        std::lock_guard<std::mutex> hold(connectionsLock);
        stopping = true;
        for (Connection* connection : open)
            connection->ShutDown();
        wake.Ring();
    }

    explicit State(ConnectionPolicy connectionPolicy) : policy(connectionPolicy) {}

    void Record(const httplib::Request& request)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!reportTo)
            received.push_back(RecordOf(request));
    }

    void Report(const httplib::Request& request, const httplib::Response& response)
    {
        std::unique_lock<std::mutex> hold(lock);
        RequestListener report = reportTo;
        hold.unlock();
        if (report)
            report(RecordOf(request), response.status);
    }

    void Answer(const httplib::Request& request, httplib::Response& response)
    {
        std::unique_lock<std::mutex> hold(lock);
        auto route = routes.find(request.path);
        if (route == routes.end()) {
            hold.unlock();
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            return;
        }
        Reply reply = route->second;  // a copy: the reply may stall, unlocked
        hold.unlock();
        Exchange exchange{request, response, stop, *Connection::Answering()};
        reply(exchange);
    }
};

Server::Server(uint16_t port, const std::string& bindAddress) : Server(port, bindAddress, ConnectionPolicy::KeepAlive)
{
}

Server::Server(uint16_t port, const std::string& bindAddress, ConnectionPolicy policy)
    : state_(std::make_unique<State>(policy))
{
    State& state = *state_;
    state.address = bindAddress;
    state.http.set_keep_alive_max_count(kRequestsPerConnection);
    // Recorded before routing, so files, unknown paths and responses that
    // are cut short all leave a record.
    state.http.set_pre_routing_handler([&state](const httplib::Request& request, httplib::Response&) {
        state.Record(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    state.http.set_logger([&state](const httplib::Request& request, const httplib::Response& response) {
        state.Report(request, response);
    });
    state.http.Get(".*", [&state](const httplib::Request& request, httplib::Response& response) {
        state.Answer(request, response);
    });

    // httplib's default, SO_REUSEPORT, lets a second server share a busy
    // port and take part of its requests; SO_REUSEADDR alone refuses it.
    state.http.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    });
    state.port = port == 0 ? state.http.bind_to_any_port(bindAddress)
                           : (state.http.bind_to_port(bindAddress, port) ? port : -1);
    if (state.port <= 0)
        throw std::runtime_error("cannot listen on " + bindAddress + ":" + std::to_string(port) + ": " +
                                 LastSocketError());
    state.listener = std::thread([&state] {
        state.http.listen_after_bind();
        state.listenEnded = true;
    });
    // The socket already accepts connections; wait until the server would
    // also notice a stop, or the destructor could miss it and never return.
    while (!state.http.is_running() && !state.listenEnded)
        std::this_thread::yield();
}

Server::~Server()
{
    state_->stop.Stop();
    state_->http.stop();
    state_->ShutDownConnections();
    state_->listener.join();
}

uint16_t Server::Port() const
{
    return static_cast<uint16_t>(state_->port);
}

std::string Server::Url(const std::string& pathAndQuery) const
{
    return "http://" + state_->address + ":" + std::to_string(state_->port) + pathAndQuery;
}

void Server::Route(const std::string& path, Reply reply)
{
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->routes.insert_or_assign(path, std::move(reply));
}

bool Server::ServeDirectory(const std::string& mountPoint, const std::string& directory)
{
    return state_->http.set_mount_point(mountPoint, directory);
}

std::vector<RecordedRequest> Server::Requests() const
{
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->received;
}

void Server::CloseIdleConnectionsAfter(std::chrono::milliseconds idle)
{
    state_->idleMs = idle.count();
}

size_t Server::AcceptedConnections() const
{
    return state_->accepted;
}

void Server::ReportRequestsTo(RequestListener listener)
{
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->reportTo = std::move(listener);
}

}  // namespace httpfixture
