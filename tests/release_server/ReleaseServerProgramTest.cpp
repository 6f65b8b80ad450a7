// tavro-release-server as a publisher runs it.
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using release_server_test::ChildProcess;
using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kProgram = RELEASE_SERVER_PROGRAM;

}  // namespace

TEST(ReleaseServerProgram, ServesUntilSigtermAndLogsEachRequest)
{
    TempDir release;
    WriteFile(release / "readme.txt", "hello");
    // Port 0 lets the system pick a free port, so tests can run side by side. The real number is
    // known only from the line the server prints once it listens, which must therefore be read
    // before a client connects.
    ChildProcess server({kProgram, "--dir", release.path().string(), "--version", "2.0.1.0", "--port", "0"});

    const std::string ready = server.ReadLine();
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(ready.substr(0, prefix.size()), prefix) << ready << server.Errors();
    // std::stoi stops at the first character that is not a digit, so whatever follows the port
    // does no harm.
    const int port = std::stoi(ready.substr(prefix.size()));
    httplib::Client client("127.0.0.1", port);
    const auto reply = client.Get("/index.asp?action=Auto");
    ASSERT_TRUE(reply);
    // Without --base-url the list's address is made from the address and port the server listens
    // on.
    EXPECT_EQ(reply->body, "TAVRO#2.0.1.0#http://127.0.0.1:" + std::to_string(port) + "/update/2.0.1.0/list.ini#");
    // This asserts only that an answer came, which a 404 is too; its status is checked in the log
    // line below.
    ASSERT_TRUE(client.Get("/update/files/absent.txt"));

    // The log comes on the same stream as the ready line. The second request is sent only after
    // the first was answered, so the lines can be expected in that order.
    const std::string first = server.ReadLine();
    const std::string second = server.ReadLine();
    EXPECT_TRUE(Contains(first, " GET /index.asp?action=Auto 200")) << first;
    EXPECT_TRUE(Contains(second, " GET /update/files/absent.txt 404")) << second;
    server.Signal(SIGTERM);
    // Exit code 0 means that the program handled SIGTERM and ended by itself instead of being
    // killed by it.
    EXPECT_EQ(server.Wait(), 0);
}

// Both policies, so that a benchmark can measure a client against each.
TEST(ReleaseServerProgram, KeepsConnectionsOpenUnlessToldToCloseEach)
{
    TempDir release;
    WriteFile(release / "readme.txt", "hello");
    struct Case {
        std::vector<std::string> extra;
        std::string connection;  // the responses' Connection header; none keeps it open
    };
    // The policy is set on the command line, so each case starts a server of its own. An absent
    // header reads as an empty string, which is what the first case expects.
    for (const Case& c : std::vector<Case>{{{}, ""}, {{"--close-connections"}, "close"}}) {
        std::vector<std::string> command = {kProgram, "--dir", release.path().string(), "--version", "2.0.1.0",
                                            "--port", "0"};
        command.insert(command.end(), c.extra.begin(), c.extra.end());
        ChildProcess server(command);
        const std::string ready = server.ReadLine();
        const std::string prefix = "listening on http://127.0.0.1:";
        ASSERT_EQ(ready.substr(0, prefix.size()), prefix) << ready << server.Errors();
        httplib::Client client("127.0.0.1", std::stoi(ready.substr(prefix.size())));
        // Without this the client would itself ask for the connection to be closed, and the header
        // would no longer show the server's policy.
        client.set_keep_alive(true);
        // The second request shows that the server still answers after the first, whether the
        // connection was kept or a new one had to be opened.
        for (int request = 0; request < 2; ++request) {
            const auto reply = client.Get("/update/2.0.1.0/files/readme.txt");
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->body, "hello");
            EXPECT_EQ(reply->get_header_value("Connection"), c.connection) << c.connection;
        }
        server.Signal(SIGTERM);
        EXPECT_EQ(server.Wait(), 0);
    }
}

TEST(ReleaseServerProgram, RefusesAReleaseThatClientsWouldNotGetWholeAndNamesWhatIsInTheWay)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir& release)> add;
        std::vector<std::string> mode;
        // Each expected text starts with a line break and two spaces, so the name must open an
        // indented line of its own below the heading.
        std::string named;
    };
    // Opening a named pipe for reading normally waits for a writer, so the program has to tell
    // what it is without reading it, or this case would hang.
    const std::vector<Case> cases = {
        {"a name that needs escaping, before listening",
         [](const TempDir& release) { WriteFile(release / "new version.txt", "x"); },
         {"--port", "0"},
         "\n  new version.txt: may use only"},
        {"a sub-folder, whose files would not be published",
         [](const TempDir& release) {
             fs::create_directory(release / "docs");
             WriteFile(release / "docs/manual.txt", "x");
         },
         {"--write-tree", "SITE"},
         "\n  docs/: is a folder; clients get only the files directly in the release folder"},
        {"a named pipe", [](const TempDir& release) { ::mkfifo((release / "pipe").c_str(), 0644); },
         {"--write-tree", "SITE"},
         "\n  pipe: is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir release;
        TempDir out;
        // One file that can be published is always there, so the refusal is due to the added item
        // alone.
        WriteFile(release / "TAVROSetUp.exe", "setup");
        c.add(release);
        std::vector<std::string> arguments = {kProgram, "--dir", release.path().string(), "--version", "2.0.1.0",
                                              "--base-url", "http://update.example"};
        // SITE stands for a path known only once the case's temporary directory exists:
        // {"--write-tree", "SITE"} becomes "--write-tree" and the "site" path under `out`.
        for (const std::string& argument : c.mode)
            arguments.push_back(argument == "SITE" ? out / "site" : argument);

        const auto run = RunToEnd(arguments);

        // A release that cannot be published ends with 1; mistakes in the command line end with 2.
        EXPECT_EQ(run.exitCode, 1);
        // Empty output also means that no "listening on" line appeared, so the names were checked
        // before the port was opened.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contains(run.err, "tavro-release-server: cannot publish these files of ")) << run.err;
        EXPECT_TRUE(Contains(run.err, c.named)) << run.err;
        // With --write-tree the refusal must come before the tree is begun, so that no part of it
        // is left behind.
        EXPECT_FALSE(testsupport::Exists(out / "site"));
    }
}

// Clients open it once they have installed the files.
TEST(ReleaseServerProgram, WarnsOfAReleaseWithoutTheSetupProgram)
{
    struct Case {
        const char* name;
        const char* file;
        bool warned;
    };
    // The third case keeps the comparison free of letter case: a plain comparison of names would
    // warn here although Windows clients find the program.
    const Case cases[] = {
        {"a release without it", "player.dll", true},
        {"a release with it", "TAVROSetUp.exe", false},
        {"a release with it in other letter case, which Windows opens as well", "tavrosetup.EXE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir release;
        TempDir out;
        WriteFile(release / c.file, "x");

        const auto run = RunToEnd({kProgram, "--dir", release.path().string(), "--version", "2.0.1.0", "--base-url",
                                   "http://update.example", "--write-tree", out / "site"});

        // The warning does not stop the publisher: the run succeeds and the tree is written in all
        // three cases.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string warning = "tavro-release-server: warning: the release folder " + release.path().string() +
                                    " holds no TAVROSetUp.exe, which clients open once they have installed the release";
        // Comparing with `warned` tests both directions, the warning's presence and its absence.
        EXPECT_EQ(Contains(run.err, warning), c.warned) << run.err;
        EXPECT_TRUE(testsupport::Exists(out / "site/index.asp"));
    }
}

TEST(ReleaseServerProgram, WritesAStaticTreeForAnotherWebServer)
{
    TempDir release;
    TempDir site;
    // The length is given because a string made from the literal alone would end at the zero byte.
    // The file thus shows that contents are copied as bytes, not as text. It is also written
    // before a.txt, yet comes second in the list.
    WriteFile(release / "b.dll", std::string("\0b", 2));
    WriteFile(release / "a.txt", "a");

    const auto run = RunToEnd({kProgram, "--dir", release.path().string(), "--version", "2.0.1.0", "--base-url",
                               "http://update.example/", "--write-tree", site.path().string()});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The '/' binds tighter than the '+', so the path is joined first and the text is appended to
    // it. The slash at the end of the given base URL is gone from the address.
    EXPECT_EQ(run.out, site / "index.asp" + " offers 2.0.1.0: http://update.example/update/2.0.1.0/list.ini\n");
    EXPECT_EQ(testsupport::ReadFile(site / "index.asp"), "TAVRO#2.0.1.0#http://update.example/update/2.0.1.0/list.ini#");
    // Each file lies in a directory named by the first 16 hex digits of its SHA-256, given in full
    // in its h line. The s lines hold sizes, 1 and 2 bytes, and the bundle's 3 is their sum; bp0
    // names the entries it is made of, in order.
    EXPECT_EQ(testsupport::ReadFile(site / "update/2.0.1.0/list.ini"),
              "[Version]\r\n"
              "MaxF=2\r\n"
              "f1=http://update.example/update/files/ca978112ca1bbdca/a.txt\r\n"
              "s1=1\r\n"
              "h1=ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb\r\n"
              "f2=http://update.example/update/files/57eb35615d47f34e/b.dll\r\n"
              "s2=2\r\n"
              "h2=57eb35615d47f34ec714cacdf5fd74608a5e8e102724e80b24b287c0c27b6a31\r\n"
              "b0=http://update.example/update/files/59b271ae1bbcb1d3/tavro.bundle\r\n"
              "bs0=3\r\n"
              "bh0=59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138\r\n"
              "bp0=1 2\r\n"
              "Ver=2.0.1.0\r\n");
    EXPECT_EQ(testsupport::ReadFile(site / "update/files/57eb35615d47f34e/b.dll"), std::string("\0b", 2));
    // The bundle is the files' bytes end to end: the one byte of a.txt, then the two of b.dll.
    EXPECT_EQ(testsupport::ReadFile(site / "update/files/59b271ae1bbcb1d3/tavro.bundle"), std::string("a\0b", 3));
}

TEST(ReleaseServerProgram, ExplainsWhatIsWrongWithTheCommandLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string message;
    };
    // The test creates none of the folders, trees or keys named here, so each mistake must be
    // found from the arguments alone. 65536 is the first number past the range of a port, and
    // "--dir --version 2" shows that an option is not taken as another's value.
    const std::vector<Case> cases = {
        {"the version left out", {"--dir", "d"}, "--dir and --version are needed"},
        {"a port above the largest", {"--dir", "d", "--version", "2", "--port", "65536"},
         "--port takes a port number from 0 to 65535, not 65536"},
        {"a negative port", {"--dir", "d", "--version", "2", "--port", "-1"},
         "--port takes a port number from 0 to 65535, not -1"},
        {"a tree without its address", {"--dir", "d", "--version", "2", "--write-tree", "t"},
         "--write-tree needs --base-url"},
        {"every address without the one clients use", {"--dir", "d", "--version", "2", "--bind", "0.0.0.0"},
         "--bind 0.0.0.0 needs --base-url"},
        {"the last option without its value", {"--dir", "d", "--version"}, "--version needs a value"},
        {"an option where a value belongs", {"--dir", "--version", "2"}, "--dir needs a value"},
        {"an unknown option", {"--directory", "d"}, "unknown option --directory"},
        {"an unknown short option", {"-d", "d"}, "unknown option -d"},
        {"a value without its option", {"d", "--version", "2"}, "unexpected argument d"},
        {"an option given twice", {"--dir", "d", "--version", "2", "--dir", "e"}, "--dir is given twice"},
        {"a switch given twice", {"--dir", "d", "--version", "2", "--allow-older", "--allow-older"},
         "--allow-older is given twice"},
        {"a version published again without the new one", {"--republish", "2.0.2.0", "--write-tree", "t"},
         "--republish and --as go together"},
        {"a version published again with a release folder",
         {"--republish", "2.0.2.0", "--as", "2.0.3.1", "--dir", "d", "--write-tree", "t"},
         "--republish takes its files from the tree"},
        {"a version published again without a tree", {"--republish", "2.0.2.0", "--as", "2.0.3.1"},
         "--republish needs --write-tree"},
        {"a new key without the key", {"--refresh", "t", "--new-key"}, "--new-key goes with --sign-key"},
        {"a new key for a served release", {"--dir", "d", "--version", "2", "--sign-key", "k", "--new-key"},
         "--new-key goes with --sign-key, and --write-tree or --refresh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {kProgram};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = RunToEnd(arguments);
        EXPECT_EQ(run.exitCode, 2);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the error output begins with the message; more text may follow it.
        EXPECT_EQ(run.err.rfind("tavro-release-server: " + c.message, 0), 0u) << run.err;
        EXPECT_TRUE(Contains(run.err, "\nusage: ")) << run.err;
    }
    const auto help = RunToEnd({kProgram, "--help"});
    // Help that was asked for is a success and goes to standard output, unlike the usage text
    // after a mistake, which goes to standard error.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Contains(help.out, "--base-url URL")) << help.out;
}

TEST(ReleaseServerProgram, SaysWhyItCannotListen)
{
    // A port that a socket of the test holds.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    // getsockname writes the chosen port back into `address`, in network byte order, hence the
    // ntohs below.
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    TempDir release;
    // With the setup program present there is no warning about it, which matters because the whole
    // error output is compared below.
    WriteFile(release / "TAVROSetUp.exe", "setup");

    // The holder must stay open until the program has ended; closed earlier, it would free the
    // port and the server would start and keep running.
    const auto run = RunToEnd({kProgram, "--dir", release.path().string(), "--version", "2.0.1.0", "--port", port});

    ::close(holder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tavro-release-server: cannot listen on 127.0.0.1:" + port + ": address already in use\n");
}
