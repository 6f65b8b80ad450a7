// Any bytes as the whole response of an HTTP server, through both transfer
// operations. Neither may crash; a download that succeeds leaves exactly
// one file and no partial one, and a text that succeeds is that file's bytes
// with NULs cut out of it. Where the response plainly frames its body (a 200
// with one clean Content-Length, or no length and no transfer coding), a
// success must hold exactly that body.
//
// The responses come from a listener on 127.0.0.1 that answers every
// connection with the input and closes it. It is also the proxy of every
// request, so that a redirect to any other address or name, whatever the
// input says, still ends up here and nothing leaves the machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "HttpTransfer.h"
#include "PlatformTesting.h"

namespace {

namespace fs = std::filesystem;

class Responder {
public:
    Responder()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        std::thread([this] { Answer(); }).detach();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void Respond(std::string bytes)
    {
        std::lock_guard<std::mutex> hold(lock_);
        response_ = std::move(bytes);
    }

private:
    // Each connection: the request's head, then the response, then the end.
    void Answer()
    {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[4096];
            pollfd entry{connection, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && ::poll(&entry, 1, 2000) > 0) {
                const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
                if (count <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(count));
            }
            std::string response;
            {
                std::lock_guard<std::mutex> hold(lock_);
                response = response_;
            }
            for (size_t sent = 0; sent < response.size();) {
                const ssize_t count = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (count <= 0)
                    break;
                sent += static_cast<size_t>(count);
            }
            ::close(connection);
        }
    }

    int listener_ = -1;
    unsigned port_ = 0;
    std::mutex lock_;
    std::string response_;
};

struct Harness {
    Responder responder;
    fs::path directory;
    std::string target;

    Harness()
    {
        char pattern[] = "/tmp/http-response-fuzzer-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        directory = made;
        target = (directory / "f1.dat").string();
        const std::string proxy = responder.Url("");
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            ::setenv(name, proxy.c_str(), 1);
        for (const char* name : {"no_proxy", "NO_PROXY", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            ::unsetenv(name);
        // Every response ends with its connection, so only a stray wait
        // could reach these.
        platform_testing::SetTransferTimeouts(2000, 1000);
    }
    ~Harness() { fs::remove_all(directory); }
};

std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a response allows a successful transfer to hold, where its head is
// plain enough to tell: a 200 whose head ends with the first empty line,
// with CR LF line endings only and no transfer coding. Without a
// Content-Length the body runs to the connection's end; with one, every
// such line must give the same number, and that many bytes must follow.
struct Framing {
    bool known = false;    // false: the response is not plain enough
    bool allowed = false;  // whether any success is
    std::string body;
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Framing FramingOf(const std::string& response)
{
    static const std::regex status("HTTP/1\\.[01] 200 [^\\r\\n]*\\r\\n");
    const size_t headEnd = response.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return {};
    const std::string head = response.substr(0, headEnd + 2);
    if (!std::regex_search(head, status, std::regex_constants::match_continuous))
        return {};
    std::vector<std::string> lengths;
    for (size_t at = head.find("\r\n") + 2; at < head.size();) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return {};
        const size_t colon = line.find(':');
        const std::string name = Lower(line.substr(0, colon));
        if (name.find("transfer-encoding") != std::string::npos)
            return {};
        if (colon != std::string::npos && TrimBlanks(name) == "content-length" && !std::isspace(name[0]))
            lengths.push_back(name == "content-length" ? TrimBlanks(line.substr(colon + 1)) : "spaced");
    }
    Framing framing;
    framing.known = true;
    framing.body = response.substr(headEnd + 4);
    if (lengths.empty()) {
        framing.allowed = true;
        return framing;
    }
    static const std::regex digits("[0-9]{1,18}");
    for (const std::string& length : lengths)
        if (length != lengths.front() || !std::regex_match(length, digits))
            return framing;
    const unsigned long long announced = std::stoull(lengths.front());
    framing.allowed = announced <= framing.body.size();
    framing.body.resize(std::min<unsigned long long>(announced, framing.body.size()));
    return framing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    const std::string response(reinterpret_cast<const char*>(data), size);
    harness.responder.Respond(response);
    const std::string url = harness.responder.Url("/r");

    const CString text = FetchUrlText(url.c_str());
    fs::remove(harness.target);
    const int result = DownloadUrlToFile(url.c_str(), harness.target.c_str());

    const std::optional<std::string> file = ReadFile(harness.target);
    if (fs::exists(harness.target + ".part") || (result == 0) != file.has_value() || (result != 0 && result != -1))
        std::abort();
    if (text != "Error" && text.str().find('\0') != std::string::npos)
        std::abort();
    if (text != "Error" && file) {
        const bool hasNul = file->find('\0') != std::string::npos;
        if (text.GetLength() > static_cast<int>(file->size()) || (!hasNul && text.str() != *file))
            std::abort();
    }
    // The same response twice: a text that arrived means the file did too.
    if (text != "Error" && !file)
        std::abort();
    const Framing framing = FramingOf(response);
    if (file && framing.known && (!framing.allowed || *file != framing.body))
        std::abort();
    return 0;
}
