// httpfixture::Server for test programs under Wine: each server is one of the
// native fixture server's, made, scripted and stopped over its control port.
#include "httpfixture/Server.h"

#include <stdexcept>

#include "ControlConnection.h"
#include "Wire.h"

namespace httpfixture {

// The one argument a scripted reply passes on: what the native side is to
// make of it.
struct Exchange {
    // Reply knows Exchange only by its forward declaration, so this definition can hold a script
    // where the native server's holds a live request and response.
    remote_fixture::ReplyScript script;
};

struct Server::State {
    std::string address;
    uint16_t port = 0;

    // The port identifies the server on the control side: with port 8080, "/requests" becomes
    // "/servers/8080/requests".
    std::string target(const std::string& rest) const { return "/servers/" + std::to_string(port) + rest; }
};

namespace {

// A Wine path of the host's file system, as the native side names it.
std::string hostPath(std::string path)
{
    // Wine maps Z: to the host's root by default, so "Z:\home\a" becomes "/home/a". Other drive
    // letters stay: "C:\a" becomes "C:/a".
    if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':')
        path.erase(0, 2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

}  // namespace

Server::Server(uint16_t port, const std::string& bindAddress) : state_(std::make_unique<State>())
{
    state_->address = bindAddress;
    const std::string answer = remote_fixture::Control(
        "POST", "/servers?port=" + std::to_string(port) + "&bind=" + remote_fixture::QueryEscaped(bindAddress));
    // The answer's body is the port in decimal. It replaces the requested one, which may have been
    // 0, and every later target and Url is built from it.
    state_->port = static_cast<uint16_t>(std::stoul(answer));
}

Server::~Server()
{
    // An exception must not leave a destructor, so a failed DELETE ends here.
    try {
        remote_fixture::Control("DELETE", state_->target(""));
    } catch (const std::runtime_error&) {
        // The control server is gone, and its servers with it.
    }
}

uint16_t Server::Port() const { return state_->port; }

std::string Server::Url(const std::string& pathAndQuery) const
{
    return "http://" + state_->address + ":" + std::to_string(state_->port) + pathAndQuery;
}

void Server::Route(const std::string& path, Reply reply)
{
    // Runs the reply once, at registration, only to obtain its script; the encoded script is what
    // travels, so no code of this program runs when a request arrives.
    Exchange exchange;
    reply(exchange);
    remote_fixture::Control("POST", state_->target("/routes?path=" + remote_fixture::QueryEscaped(path)),
                            remote_fixture::EncodeReply(exchange.script));
}

bool Server::ServeDirectory(const std::string& mountPoint, const std::string& directory)
{
    // A body of "1" means success and any other body false; a status other than 200 throws from
    // Control instead.
    return remote_fixture::Control("POST", state_->target("/directory?mount=" +
                                                           remote_fixture::QueryEscaped(mountPoint) + "&dir=" +
                                                           remote_fixture::QueryEscaped(hostPath(directory)))) == "1";
}

std::vector<RecordedRequest> Server::Requests() const
{
    return remote_fixture::DecodeRequests(remote_fixture::Control("GET", state_->target("/requests")));
}

namespace {

Reply scripted(remote_fixture::ReplyScript script)
{
    // Copies the script out on each call instead of moving it, so one Reply can be registered for
    // several paths.
    return Reply([script = std::move(script)](Exchange& exchange) { exchange.script = script; });
}

// The script's numbers are unsigned, so a negative duration would wrap to a huge one.
uint64_t milliseconds(std::chrono::milliseconds duration) { return static_cast<uint64_t>(duration.count()); }

}  // namespace

Reply Reply::Body(std::string bytes, int status)
{
    // A script is the reply's kind, then its texts, then its numbers. The cast is needed because a
    // braced list does not accept a narrowing from int to uint64_t.
    return scripted({"Body", {std::move(bytes)}, {static_cast<uint64_t>(status)}});
}

Reply Reply::Chunked(std::vector<std::string> pieces, std::chrono::milliseconds gap)
{
    return scripted({"Chunked", std::move(pieces), {milliseconds(gap)}});
}

Reply Reply::CutShort(std::string sent, uint64_t announced) { return scripted({"CutShort", {std::move(sent)}, {announced}}); }

Reply Reply::ChunkedCutShort(std::vector<std::string> pieces) { return scripted({"ChunkedCutShort", std::move(pieces), {}}); }

Reply Reply::Redirect(std::string location, int status)
{
    return scripted({"Redirect", {std::move(location)}, {static_cast<uint64_t>(status)}});
}

Reply Reply::Stall(std::string sent, std::chrono::milliseconds hold)
{
    return scripted({"Stall", {std::move(sent)}, {milliseconds(hold)}});
}

Reply Reply::StallBeforeHeaders(std::chrono::milliseconds hold) { return scripted({"StallBeforeHeaders", {}, {milliseconds(hold)}}); }

Reply Reply::Generated(uint64_t size) { return scripted({"Generated", {}, {size}}); }

}  // namespace httpfixture
