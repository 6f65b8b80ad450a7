/*
 * Turns the program's arguments into an Options value, or into a message on stderr and no value.
 * ParseCommandLine walks the arguments once, looks each up in three tables (text, number, flag)
 * and stores what it finds through a member pointer, SetNumber or SetFlag. Check judges the
 * combination last, since whether an option fits can depend on one given after it. Paths,
 * addresses and keys are stored as typed; no file is opened here. A new text option needs just its
 * table row, while a new number or flag also needs a branch of its own in SetNumber or SetFlag.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>

namespace release_server {

const char kUsage[] =
    "usage: tavro-release-server --dir DIR --version TEXT [--base-url URL] [--port N] [--bind ADDRESS]\n"
    "                            [--close-connections] [--allow-older] [--complete] [SIGNING]\n"
    "       tavro-release-server --dir DIR --version TEXT --base-url URL --write-tree ROOT [--allow-older]\n"
    "                            [--complete] [--patch-versions N] [SIGNING]\n"
    "       tavro-release-server --dir DIR --version TEXT --base-url URL --write-list FILE [--allow-older]\n"
    "                            [--complete] [SIGNING]\n"
    "       tavro-release-server --verify ROOT [--public-key TEXT]\n"
    "       tavro-release-server --refresh ROOT SIGNING\n"
    "       tavro-release-server --sign-key FILE --print-public-key\n"
    "with SIGNING: --sign-key FILE [--valid-days N]\n"
    "Serves the release in DIR, every file directly inside it, to TAVROUpdate:\n"
    "  GET /index.asp                   the version reply TAVRO#<version>#<base URL>/update/V/list.ini#\n"
    "  GET /update/V/list.ini           the update list, naming <base URL>/update/V/files/NAME for each file\n"
    "  GET /update/V/files/NAME         the file NAME, byte for byte (Range and If-Range answered)\n"
    "  GET /update/V/files/NAME.zst     the file compressed (zstd -19), when that saves a tenth\n"
    "where V is the version, with every byte but A-Z a-z 0-9 . - written as _XX (hex).\n"
    "  --dir DIR          the release: regular files only, named with A-Z a-z 0-9 . _ - alone\n"
    "  --version TEXT     the version offered (UTF-8; sent as GBK). Clients compare versions as\n"
    "                     text, byte by byte (2.0.0.10 sorts before 2.0.0.9), and a machine\n"
    "                     without a record counts as 2.0.0.0: the version must sort after\n"
    "                     2.0.0.0 and after the version the tree offers now\n"
    "  --allow-older      offer a version that does not, for a deliberate rollback or re-offer\n"
    "  --complete         the release is the whole product: the list says Complete=1, and a\n"
    "                     client built with a key may remove a file it installed that the list\n"
    "                     no longer names; refused for a folder without TAVROSetUp.exe\n"
    "  --base-url URL     how clients reach this server (default http://ADDRESS:PORT)\n"
    "  --port N           port to listen on (default 8089; 0 takes any free port)\n"
    "  --bind ADDRESS     address to listen on (default 127.0.0.1)\n"
    "  --close-connections\n"
    "                     close each connection after one response (default: keep it\n"
    "                     open for more requests)\n"
    "  --write-tree ROOT  write the release as a static site into ROOT and exit, for serving it\n"
    "                     from another web server at the base URL: the list in ROOT/update/V/,\n"
    "                     each file once by its content, ROOT/update/files/<sha256>/NAME. The\n"
    "                     reply is written last; earlier versions stay in ROOT/update/. With\n"
    "                     --sign-key the tree is checked as --verify does before the reply\n"
    "                     offers it. Beside each file: NAME.zst, the file compressed, when that\n"
    "                     saves a tenth of it, and NAME.<sha256>.patch, a patch from the file of\n"
    "                     that SHA-256 in an earlier version, when less than half of the file\n"
    "  --patch-versions N with --write-tree: patches from the last N versions of the tree that\n"
    "                     sort before this one (default 3, at most 100; 0: none); a version\n"
    "                     published again gains the patches it lacks\n"
    "  --write-list FILE  write only the update list to FILE, print the version reply and exit\n"
    "  --verify ROOT      read the tree in ROOT as a client would: the reply, the list, its\n"
    "                     signature and expiry, every file with its size and SHA-256, every form\n"
    "                     the list offers decoded into its file; one line\n"
    "                     per finding, exit 0 only when a client would install the release\n"
    "  --public-key TEXT  the keys clients are built with, as UPDATE_PUBLIC_KEY takes them\n"
    "                     (without it, as a client built without a key)\n"
    "  --refresh ROOT     sign the list of the version ROOT offers anew, with a new expiry,\n"
    "                     from the tree alone, changing nothing else\n"
    "  --sign-key FILE    sign each update list with the P-256 private key in FILE (PEM, from\n"
    "                     openssl ecparam -name prime256v1 -genkey -noout -out FILE); without\n"
    "                     it a list names each file's size and SHA-256, but is not signed\n"
    "  --valid-days N     a signed list expires N days after it was signed (default 30, at\n"
    "                     most 36500; 0: never)\n"
    "  --print-public-key print the signing key's public half, as UPDATE_PUBLIC_KEY takes it\n"
    "Prints \"listening on http://ADDRESS:PORT\" once ready, one line per request after it,\n"
    "and runs until SIGTERM or SIGINT.\n";

namespace {

// Days enough for any release, few enough that the expiry stays a date.
constexpr unsigned long kMostValidDays = 36500;

// Returns false every time, so that a check can end in `return Fail(...)`, or in `condition ||
// Fail(...)`, which prints only when the condition does not hold.
bool Fail(const std::string& message)
{
    std::fprintf(stderr, "tavro-release-server: %s\n", message.c_str());
    return false;
}

// Writes `number` only on success, so a refused value leaves the caller's default as it was.
bool ParseNumber(const std::string& text, unsigned long largest, unsigned& number)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 10);
    // strtoul by itself skips leading white space and takes a sign, turning "-1" into a huge
    // number, so the first character must be a digit. The test of *end refuses "80x", errno one
    // too large for unsigned long, and the last test one above the option's own limit: 65536 for a
    // port parses well and fails there.
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || parsed > largest)
        return false;
    // The cast loses nothing while each limit passed in fits an unsigned; the largest now is
    // 65535.
    number = static_cast<unsigned>(parsed);
    return true;
}

// Pairs an option's name with the Options member that takes its value, so that one assignment in
// ParseCommandLine serves every text option.
struct TextOption {
    const char* name;
    std::string Options::*value;
};

// Check takes an empty member as an option not given, so an empty value for --dir is reported as a
// missing --dir.
const TextOption kTextOptions[] = {
    {"--dir", &Options::directory},
    {"--version", &Options::version},
    {"--base-url", &Options::baseUrl},
    {"--bind", &Options::bind},
    {"--write-tree", &Options::treeDirectory},
    {"--write-list", &Options::listFile},
    {"--sign-key", &Options::signingKey},
    {"--verify", &Options::verifyRoot},
    {"--public-key", &Options::publicKeys},
    {"--refresh", &Options::refreshRoot},
};

// SetNumber tests for the first and the last of these by name and takes what remains as
// --valid-days, so a name added here without a branch there would set the days.
const char* const kNumberOptions[] = {"--port", "--valid-days", "--patch-versions"};

// More earlier versions than any client still runs.
constexpr unsigned long kMostPatchVersions = 100;
// SetFlag likewise takes the flag it does not test for as --allow-older.
const char* const kFlags[] = {"--close-connections", "--print-public-key", "--allow-older", "--complete"};

// The pointer leads into the static table and stays valid. Null means that the name is no text
// option, which ParseCommandLine, having ruled out flags and unknown names, reads as a number
// option.
const TextOption* FindTextOption(const std::string& name)
{
    for (const TextOption& option : kTextOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// The comparison is std::string against a C string, so it goes by the text and not by the pointer.
bool IsOneOf(const std::string& name, const char* const* begin, const char* const* end)
{
    return std::find(begin, end, name) != end;
}

// Serves two ends in ParseCommandLine: refusing an unknown option, and noticing that the argument
// where a value should stand is itself an option.
bool IsKnown(const std::string& name)
{
    return FindTextOption(name) != nullptr || IsOneOf(name, std::begin(kNumberOptions), std::end(kNumberOptions)) ||
           IsOneOf(name, std::begin(kFlags), std::end(kFlags));
}

// The value of a number option, or why `value` is none.
std::string SetNumber(Options& options, const std::string& name, const std::string& value)
{
    // 0 passes, as the request for a free port. The port is a plain number with a default, so
    // Check cannot tell a given 8089 from none given; the other two numbers are optionals and can
    // be told apart.
    if (name == "--port")
        return ParseNumber(value, 65535, options.port) ? "" : "--port takes a port number from 0 to 65535, not " + value;
    if (name == "--patch-versions") {
        // Parsed into a local first, so that the optional gets a value only once the number is
        // accepted.
        unsigned count = 0;
        if (!ParseNumber(value, kMostPatchVersions, count))
            return "--patch-versions takes a number of versions from 0 to " + std::to_string(kMostPatchVersions) +
                   ", not " + value;
        options.patchVersions = count;
        return "";
    }
    // Reached for --valid-days alone. A given 0 is stored as 0, which differs from the empty
    // optional of an option not given.
    unsigned days = 0;
    if (!ParseNumber(value, kMostValidDays, days))
        return "--valid-days takes a number of days from 0 to " + std::to_string(kMostValidDays) + ", not " + value;
    options.validDays = days;
    return "";
}

void SetFlag(Options& options, const std::string& name)
{
    if (name == "--close-connections")
        options.connections = httpfixture::ConnectionPolicy::CloseEach;
    else if (name == "--print-public-key")
        options.printPublicKey = true;
    else if (name == "--complete")
        options.complete = true;
    else
        options.allowOlder = true;
}

// A server can listen on these addresses, meaning all its interfaces, but they name no host a
// client could connect to, so no base URL can be built from them.
bool IsUnspecifiedAddress(const std::string& address)
{
    return address == "0.0.0.0" || address == "::";
}

// Whether any option of publishing a release folder is given.
bool NamesARelease(const Options& options)
{
    // The optional is tested for being given, not for its number: --patch-versions 0 counts as
    // naming a release.
    return !options.directory.empty() || !options.version.empty() || !options.baseUrl.empty() ||
           !options.treeDirectory.empty() || !options.listFile.empty() || options.allowOlder || options.complete ||
           options.patchVersions;
}

// Picks the mode first and then applies that mode's rules: printing the key, verifying,
// refreshing, and otherwise publishing. The order matters, as each mode returns before the rules
// of the next. It reports the first rule broken and stops there.
bool Check(const Options& options)
{
    // Decides alone: options given beside --print-public-key are not judged, so --dir without
    // --version is no error here.
    if (options.printPublicKey)
        return !options.signingKey.empty() || Fail("--print-public-key needs --sign-key");
    // Stands before the modes that follow, so that --public-key is refused for refreshing and
    // publishing alike.
    if (!options.publicKeys.empty() && options.verifyRoot.empty())
        return Fail("--public-key goes with --verify; a publisher signs with --sign-key");
    // --refresh has to be ruled out here, because this branch returns before the one for --refresh
    // is reached.
    if (!options.verifyRoot.empty())
        return (!NamesARelease(options) && options.signingKey.empty() && !options.validDays &&
                options.refreshRoot.empty()) ||
               Fail("--verify takes only --public-key: it reads the tree alone");
    // --valid-days is allowed here and needs no test of its own, since the signing key it depends
    // on is demanded just below.
    if (!options.refreshRoot.empty()) {
        if (NamesARelease(options))
            return Fail("--refresh takes only --sign-key and --valid-days: it signs anew what the tree holds");
        return !options.signingKey.empty() || Fail("--refresh needs --sign-key: it signs the list anew");
    }
    // From here on a release is published: served, written as a tree or written as a list.
    if (options.directory.empty() || options.version.empty())
        return Fail("--dir and --version are needed");
    if (!options.treeDirectory.empty() && !options.listFile.empty())
        return Fail("--write-tree and --write-list exclude each other");
    if (!options.treeDirectory.empty() && options.baseUrl.empty())
        return Fail("--write-tree needs --base-url: the list holds the address of each file");
    if (!options.listFile.empty() && options.baseUrl.empty())
        return Fail("--write-list needs --base-url: the list holds the address of each file");
    // --patch-versions 0 is refused too without a tree, because being given is what counts.
    if (options.patchVersions && options.treeDirectory.empty())
        return Fail("--patch-versions goes with --write-tree: patches are made from the versions a tree holds");
    if (options.validDays && options.signingKey.empty())
        return Fail("--valid-days needs --sign-key: only a signed list's expiry is checked");
    // Only serving can get here without a base URL, as both writing modes have demanded one above.
    // The default URL is then made from the bind address, which must be one that clients can
    // reach.
    if (options.baseUrl.empty() && IsUnspecifiedAddress(options.bind))
        return Fail("--bind " + options.bind + " needs --base-url: clients cannot reach that address");
    return true;
}

}  // namespace

// Stops at the first argument it cannot take, with one message. Values are checked one by one as
// they come, combinations only after the last argument.
std::optional<Options> ParseCommandLine(int argc, char** argv)
{
    Options options;
    // Holds option names, not values, so `--port 80 --port 80` is refused as well.
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Returns at once: later arguments are not read and Check is not run, so --help works
        // without --dir and --version. A wrong argument before it still fails first.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (!IsKnown(argument)) {
            // An empty argument is allowed here: index 0 of an empty std::string reads as '\0', so
            // it is reported as unexpected.
            Fail(argument[0] == '-' ? "unknown option " + argument
                                    : "unexpected argument " + argument + ": each value follows its option, as in --dir DIR");
            return std::nullopt;
        }
        if (!given.insert(argument).second) {
            Fail(argument + " is given twice");
            return std::nullopt;
        }
        // Flags must be handled before the search for a value, or the option after a flag would be
        // taken for its missing value.
        if (IsOneOf(argument, std::begin(kFlags), std::end(kFlags))) {
            SetFlag(options, argument);
            continue;
        }
        // A value that is an option's name means the value was left out.
        if (i + 1 >= argc || IsKnown(argv[i + 1])) {
            Fail(argument + " needs a value");
            return std::nullopt;
        }
        // Steps over the value, so that the loop goes on with the next option: for `--port 80
        // --complete` the option is at 1, the value at 2, and the next round starts at 3.
        const std::string value = argv[++i];
        if (const TextOption* text = FindTextOption(argument)) {
            options.*(text->value) = value;
            continue;
        }
        // Only number options are left here; the text is empty when the value was taken.
        const std::string why = SetNumber(options, argument, value);
        if (!why.empty()) {
            Fail(why);
            return std::nullopt;
        }
    }
    if (!Check(options))
        return std::nullopt;
    return options;
}

}  // namespace release_server
