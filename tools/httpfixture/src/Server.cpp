#include "httpfixture/Server.h"

#include "Exchange.h"
#include "StopSignal.h"

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace httpfixture {

namespace {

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

}  // namespace

struct Server::State {
    httplib::Server http;
    std::string address;
    int port = 0;
    std::thread listener;
    std::atomic<bool> listenEnded{false};
    StopSignal stop;

    mutable std::mutex lock;
    std::map<std::string, Reply> routes;
    std::vector<RecordedRequest> received;

    RequestListener reportTo;  // when set, requests are reported, not kept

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
        Exchange exchange{request, response, stop};
        reply(exchange);
    }
};

Server::Server(uint16_t port, const std::string& bindAddress) : state_(std::make_unique<State>())
{
    State& state = *state_;
    state.address = bindAddress;
    // One request per connection: an idle kept-alive connection would hold
    // up stopping for the keep-alive time-out.
    state.http.set_keep_alive_max_count(1);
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
        throw std::runtime_error("cannot listen on " + bindAddress + ":" + std::to_string(port));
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

void Server::ReportRequestsTo(RequestListener listener)
{
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->reportTo = std::move(listener);
}

}  // namespace httpfixture
