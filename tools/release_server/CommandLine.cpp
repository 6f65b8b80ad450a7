#include "CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace release_server {

const char kUsage[] =
    "usage: tavro-release-server --dir DIR --version TEXT [--base-url URL] [--port N] [--bind ADDRESS]\n"
    "                            [--close-connections]\n"
    "       tavro-release-server --dir DIR --version TEXT --base-url URL --write-tree ROOT\n"
    "Serves the release in DIR, every regular file directly inside it, to TAVROUpdate:\n"
    "  GET /index.asp                   the version reply TAVRO#<version>#<base URL>/update/V/list.ini#\n"
    "  GET /update/V/list.ini           the update list, naming <base URL>/update/V/files/NAME for each file\n"
    "  GET /update/V/files/NAME         the file NAME, byte for byte\n"
    "where V is the version, with every byte but A-Z a-z 0-9 . - written as _XX (hex).\n"
    "  --dir DIR          the release; file names may use only A-Z a-z 0-9 . _ -\n"
    "  --version TEXT     the version offered (UTF-8; sent as GBK). Clients compare it as text\n"
    "  --base-url URL     how clients reach this server (default http://ADDRESS:PORT)\n"
    "  --port N           port to listen on (default 8089; 0 takes any free port)\n"
    "  --bind ADDRESS     address to listen on (default 127.0.0.1)\n"
    "  --close-connections\n"
    "                     close each connection after one response (default: keep it\n"
    "                     open for more requests)\n"
    "  --write-tree ROOT  write the same paths as files into ROOT and exit, for serving the\n"
    "                     release from another web server at the base URL. The reply is\n"
    "                     written last; earlier versions stay in ROOT/update/\n"
    "Prints \"listening on http://ADDRESS:PORT\" once ready, one line per request after it,\n"
    "and runs until SIGTERM or SIGINT.\n";

namespace {

bool ParsePort(const char* text, unsigned& port)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || parsed > 65535)
        return false;
    port = static_cast<unsigned>(parsed);
    return true;
}

bool Fail(const std::string& message)
{
    std::fprintf(stderr, "tavro-release-server: %s\n", message.c_str());
    return false;
}

bool IsUnspecifiedAddress(const std::string& address)
{
    return address == "0.0.0.0" || address == "::";
}

bool Check(const Options& options)
{
    if (options.directory.empty() || options.version.empty())
        return Fail("--dir and --version are needed");
    if (!options.treeDirectory.empty() && options.baseUrl.empty())
        return Fail("--write-tree needs --base-url: the list holds the address of each file");
    if (options.baseUrl.empty() && IsUnspecifiedAddress(options.bind))
        return Fail("--bind " + options.bind + " needs --base-url: clients cannot reach that address");
    return true;
}

}  // namespace

std::optional<Options> ParseCommandLine(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            return options;
        }
        if (option == "--close-connections") {
            options.connections = httpfixture::ConnectionPolicy::CloseEach;
            continue;
        }
        if (i + 1 >= argc) {
            Fail(option + " needs a value");
            return std::nullopt;
        }
        const char* value = argv[++i];
        if (option == "--dir")
            options.directory = value;
        else if (option == "--version")
            options.version = value;
        else if (option == "--base-url")
            options.baseUrl = value;
        else if (option == "--port" && ParsePort(value, options.port))
            continue;
        else if (option == "--bind")
            options.bind = value;
        else if (option == "--write-tree")
            options.treeDirectory = value;
        else {
            Fail("bad option " + option + " " + value);
            return std::nullopt;
        }
    }
    if (!Check(options))
        return std::nullopt;
    return options;
}

}  // namespace release_server
