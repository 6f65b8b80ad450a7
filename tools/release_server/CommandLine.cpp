#include "CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace release_server {

const char kUsage[] =
    "usage: tavro-release-server --dir DIR --version TEXT [--base-url URL] [--port N] [--bind ADDRESS]\n"
    "                            [--close-connections] [SIGNING]\n"
    "       tavro-release-server --dir DIR --version TEXT --base-url URL --write-tree ROOT [SIGNING]\n"
    "       tavro-release-server --dir DIR --version TEXT --base-url URL --write-list FILE [SIGNING]\n"
    "       tavro-release-server --sign-key FILE --print-public-key\n"
    "with SIGNING: --sign-key FILE [--valid-days N]\n"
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
    "  --write-list FILE  write only the update list to FILE, print the version reply and exit\n"
    "  --sign-key FILE    sign each update list with the P-256 private key in FILE (PEM, from\n"
    "                     openssl ecparam -name prime256v1 -genkey -noout -out FILE); without\n"
    "                     it a list names each file's size and SHA-256, but is not signed\n"
    "  --valid-days N     a signed list expires N days after it was signed (default 30; 0: never)\n"
    "  --print-public-key print the signing key's public half, as UPDATE_PUBLIC_KEY takes it\n"
    "Prints \"listening on http://ADDRESS:PORT\" once ready, one line per request after it,\n"
    "and runs until SIGTERM or SIGINT.\n";

namespace {

bool ParseNumber(const char* text, unsigned long largest, unsigned& number)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || parsed > largest)
        return false;
    number = static_cast<unsigned>(parsed);
    return true;
}

// Days enough for any release, few enough that the expiry stays a date.
constexpr unsigned long kMostValidDays = 36500;

bool ParseValidDays(const char* text, std::optional<unsigned>& days)
{
    unsigned parsed = 0;
    if (!ParseNumber(text, kMostValidDays, parsed))
        return false;
    days = parsed;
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
    if (options.printPublicKey)
        return !options.signingKey.empty() || Fail("--print-public-key needs --sign-key");
    if (options.directory.empty() || options.version.empty())
        return Fail("--dir and --version are needed");
    if (!options.treeDirectory.empty() && !options.listFile.empty())
        return Fail("--write-tree and --write-list exclude each other");
    if (!options.treeDirectory.empty() && options.baseUrl.empty())
        return Fail("--write-tree needs --base-url: the list holds the address of each file");
    if (!options.listFile.empty() && options.baseUrl.empty())
        return Fail("--write-list needs --base-url: the list holds the address of each file");
    if (options.validDays && options.signingKey.empty())
        return Fail("--valid-days needs --sign-key: only a signed list's expiry is checked");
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
        if (option == "--print-public-key") {
            options.printPublicKey = true;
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
        else if (option == "--port" && ParseNumber(value, 65535, options.port))
            continue;
        else if (option == "--valid-days" && ParseValidDays(value, options.validDays))
            continue;
        else if (option == "--bind")
            options.bind = value;
        else if (option == "--write-tree")
            options.treeDirectory = value;
        else if (option == "--write-list")
            options.listFile = value;
        else if (option == "--sign-key")
            options.signingKey = value;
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
