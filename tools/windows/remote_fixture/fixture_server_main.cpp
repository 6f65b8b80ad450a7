// tavro-fixture-server: test HTTP servers on loopback, made and scripted over
// a control port by test programs that cannot run httpfixture themselves
// (the Windows tests under Wine, which share the host's loopback).
//
//   POST   /servers?port=N&bind=ADDRESS       a new server; answers its port
//   POST   /servers/PORT/routes?path=PATH     body: a wire ReplyScript
//   POST   /servers/PORT/directory?mount=M&dir=DIR
//   GET    /servers/PORT/requests             answers the wire requests
//   DELETE /servers/PORT                      stops the server
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ReplyFromScript.h"
#include "Wire.h"
#include "httpfixture/Server.h"

namespace {

class Servers {
public:
    uint16_t Make(uint16_t port, const std::string& bind)
    {
        auto server = std::make_unique<httpfixture::Server>(port, bind);
        const uint16_t actual = server->Port();
        std::lock_guard<std::mutex> hold(lock_);
        servers_[actual] = std::move(server);
        return actual;
    }

    // The server on `port`; throws when there is none.
    httpfixture::Server& At(uint16_t port)
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto found = servers_.find(port);
        if (found == servers_.end())
            throw std::runtime_error("no server on port " + std::to_string(port));
        return *found->second;
    }

    void Stop(uint16_t port)
    {
        std::unique_ptr<httpfixture::Server> ending;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto found = servers_.find(port);
            if (found == servers_.end())
                return;
            ending = std::move(found->second);
            servers_.erase(found);
        }
        // Destroyed unlocked: stopping waits for the server's threads.
    }

private:
    std::mutex lock_;
    std::map<uint16_t, std::unique_ptr<httpfixture::Server>> servers_;
};

uint16_t portOf(const httplib::Request& request)
{
    return static_cast<uint16_t>(std::stoul(request.matches[1].str()));
}

// Runs `answer`, turning what it throws into a 400 with the reason.
template <typename Answer>
void guarded(httplib::Response& response, Answer answer)
{
    try {
        answer();
    } catch (const std::exception& error) {
        response.status = 400;
        response.set_content(error.what(), "text/plain");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--port") {
        std::fputs("usage: tavro-fixture-server --port N\n", stderr);
        return 2;
    }
    const int controlPort = std::atoi(argv[2]);
    Servers servers;
    httplib::Server control;

    control.Post("/servers", [&](const httplib::Request& request, httplib::Response& response) {
        guarded(response, [&] {
            const uint16_t port = static_cast<uint16_t>(std::stoul(request.get_param_value("port")));
            response.set_content(std::to_string(servers.Make(port, request.get_param_value("bind"))), "text/plain");
        });
    });
    control.Post(R"(/servers/(\d+)/routes)", [&](const httplib::Request& request, httplib::Response& response) {
        guarded(response, [&] {
            servers.At(portOf(request))
                .Route(request.get_param_value("path"), remote_fixture::ReplyFromScript(remote_fixture::DecodeReply(request.body)));
        });
    });
    control.Post(R"(/servers/(\d+)/directory)", [&](const httplib::Request& request, httplib::Response& response) {
        guarded(response, [&] {
            const bool served = servers.At(portOf(request))
                                    .ServeDirectory(request.get_param_value("mount"), request.get_param_value("dir"));
            response.set_content(served ? "1" : "0", "text/plain");
        });
    });
    control.Get(R"(/servers/(\d+)/requests)", [&](const httplib::Request& request, httplib::Response& response) {
        guarded(response, [&] {
            response.set_content(remote_fixture::EncodeRequests(servers.At(portOf(request)).Requests()),
                                 "application/octet-stream");
        });
    });
    control.Delete(R"(/servers/(\d+))", [&](const httplib::Request& request, httplib::Response&) {
        servers.Stop(portOf(request));
    });

    if (!control.bind_to_port("127.0.0.1", controlPort)) {
        std::fprintf(stderr, "tavro-fixture-server: cannot listen on 127.0.0.1:%d\n", controlPort);
        return 1;
    }
    std::printf("listening on %d\n", controlPort);
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    control.listen_after_bind();
    return 0;
}
