// The README's way of publishing, followed as a publisher would: a release
// written with --write-tree, served by nginx with the README's site
// configuration on the tests' endpoint, and a whole update run through it.
// nginx runs as one unprivileged-friendly process in a directory of the
// test's own, beside a default server like the one Debian enables.
#include "ChildProcess.h"
#include "LoopbackEndpoint.h"
#include "Release.h"
#include "TempDir.h"
#include "update_list/UpdateList.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using release_server_test::ChildProcess;
using release_server_test::Contains;
using release_server_test::RunToEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kSite = ReadFile(TAVRO_NGINX_SITE);
const std::string kLoopback = "127.0.0.1:" + std::to_string(testsupport::kEndpointPort);

// `text` with its one `from` replaced; a failure when the README's
// configuration no longer holds it.
std::string ReplacedOnce(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_TRUE(at != std::string::npos && text.find(from, at + 1) == std::string::npos)
        << "the site configuration should hold \"" << from << "\" once";
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string FindNginx()
{
    const char* path = std::getenv("PATH");
    std::istringstream in(std::string(path ? path : "") + ":/usr/sbin:/usr/local/sbin");
    std::string directory;
    while (std::getline(in, directory, ':'))
        if (!directory.empty() && fs::exists(fs::path(directory) / "nginx"))
            return (fs::path(directory) / "nginx").string();
    return "";
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    for (auto end = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < end;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Whether something accepts connections on 127.0.0.1:`port`.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return accepted;
}

// nginx in the foreground as a single process, with its pid file, logs and
// temporary files in `directory`, serving `site` beside a default server.
class Nginx {
public:
    Nginx(const std::string& program, const std::string& directory, const std::string& site)
        : directory_(directory), program_(program)
    {
        const std::string mimeTypes = fs::exists("/etc/nginx/mime.types") ? "include /etc/nginx/mime.types;\n" : "";
        std::string temporaryPaths;
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            temporaryPaths += std::string(kind) + "_temp_path " + directory + "/" + kind + ";\n";
        WriteFile(Config(), "daemon off;\nmaster_process off;\npid " + directory + "/nginx.pid;\nerror_log " + ErrorLog() +
                                ";\nevents { worker_connections 64; }\nhttp {\n" + mimeTypes +
                                "access_log " + AccessLog() + ";\n" + temporaryPaths +
                                // Debian's own site answers every host name no other server names.
                                "server { listen " + kLoopback + " default_server; server_name _;"
                                " location / { return 200 \"Welcome to nginx!\"; } }\n" +
                                site + "}\n");
    }

    // What `nginx -t` says of the configuration: "" when it passes.
    std::string Check() const
    {
        const auto run = RunToEnd(Command({"-t"}));
        return run.exitCode == 0 ? "" : run.err + ReadFile(ErrorLog());
    }

    // Starts it; false when it is not listening within a few seconds.
    bool Start()
    {
        process_ = std::make_unique<ChildProcess>(Command({}));
        return WaitFor([&] { return fs::exists(directory_ + "/nginx.pid") && Accepts(testsupport::kEndpointPort); },
                       std::chrono::seconds(10));
    }

    ~Nginx()
    {
        if (process_) {
            process_->Signal(SIGTERM);
            process_->Wait();
        }
    }

    std::string AccessLog() const { return directory_ + "/access.log"; }
    std::string ErrorLog() const { return directory_ + "/error.log"; }

private:
    std::string Config() const { return directory_ + "/nginx.conf"; }
    std::vector<std::string> Command(std::vector<std::string> extra) const
    {
        std::vector<std::string> command = {program_, "-p", directory_, "-e", ErrorLog(), "-c", Config()};
        command.insert(command.end(), extra.begin(), extra.end());
        return command;
    }

    std::string directory_;
    std::string program_;
    std::unique_ptr<ChildProcess> process_;
};

// A certificate for localhost from an authority of the test's own, in
// `directory`: authority.pem, site.pem and site.key.
bool MakeCertificate(const std::string& directory)
{
    const std::string script =
        "set -e; cd \"$0\"; "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout authority.key "
        "-out authority.pem -days 2 -subj '/CN=TAVRO test authority' -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign,cRLSign; "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout site.key -out site.csr "
        "-subj /CN=localhost; "
        "printf 'subjectAltName=DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > site.ext; "
        "openssl x509 -req -in site.csr -CA authority.pem -CAkey authority.key -CAcreateserial -days 1 "
        "-extfile site.ext -out site.pem";
    return RunToEnd({"/bin/bash", "-c", script, directory}).exitCode == 0;
}

// The README's site as a test serves it: on the tests' loopback ports,
// for the names the test's client uses, from `root`, with the
// certificate MakeCertificate made in `certificates`.
std::string TestSite(const std::string& root, const std::string& certificates)
{
    std::string site = ReplacedOnce(kSite, "listen 80;", "listen " + kLoopback + ";");
    site = ReplacedOnce(site, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(TAVRO_NGINX_HTTPS_PORT) + " ssl;");
    site = ReplacedOnce(site, "server_name update.tavro.example;", "server_name 127.0.0.1 localhost;");
    site = ReplacedOnce(site, "root /srv/tavro;", "root " + root + ";");
    site = ReplacedOnce(site, "/etc/ssl/tavro/update.tavro.example.pem", certificates + "/site.pem");
    return ReplacedOnce(site, "/etc/ssl/tavro/update.tavro.example.key", certificates + "/site.key");
}

// Where the tree stores the file at `path`, by its content.
std::string StoredFile(const std::string& path, const std::string& name)
{
    return release_server::ContentFilePath(*update_list::DescribedFile("", ReadFile(path)).sha256, name).substr(1);
}

// The path of the bundle the list at `path` offers first.
std::string BundleOf(const std::string& path)
{
    const std::string list = ReadFile(path);
    const std::string key = "\r\nb0=http://" + kLoopback + "/";
    const size_t start = list.find(key);
    if (start == std::string::npos)
        return "(no bundle in the list)";
    const size_t from = start + key.size();
    return list.substr(from, list.find("\r\n", from) - from);
}

std::string Indented(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string indented;
    while (std::getline(in, line))
        indented += (line.empty() ? "" : "    " + line) + "\n";
    return indented;
}

// nginx serving a test's tree with the README's site, skipped where nginx
// is not installed.
class NginxPublishing : public testing::Test {
protected:
    void SetUp() override
    {
        if (nginx_.empty())
            GTEST_SKIP() << "nginx is not installed (the Debian package nginx); tools/scripts/install-packages.sh "
                            "tests installs it";
    }

    // Serves `root`/site, with root/nginx for nginx's own files.
    void StartServing(const TempDir& root)
    {
        fs::create_directories(root / "nginx");
        ASSERT_TRUE(MakeCertificate(root / "nginx"));
        server_ = std::make_unique<Nginx>(nginx_, root / "nginx", TestSite(root / "site", root / "nginx"));
        ASSERT_EQ(server_->Check(), "");
        ASSERT_TRUE(server_->Start()) << ReadFile(server_->ErrorLog());
    }

    const std::string nginx_ = FindNginx();
    std::unique_ptr<Nginx> server_;
};

}  // namespace

TEST(NginxSiteText, TheReadmeShowsTheSiteConfigurationAsItIs)
{
    EXPECT_TRUE(Contains(ReadFile(TAVRO_README), "\n" + Indented(kSite) + "\n")) << Indented(kSite);
}

TEST_F(NginxPublishing, AReleaseWrittenAsATreeUpdatesAnInstallThroughNginx)
{
    TempDir root;
    for (const char* directory : {"release", "nginx", "install", "config", "temp"})
        fs::create_directory(root / directory);
    WriteFile(root / "release/TAVROSetUp.exe", "#!/bin/sh\npwd > setup-ran.txt\n");
    WriteFile(root / "release/player.dll", std::string("MZ\0\x90\r\n", 6) + std::string(100000, 'p'));

    // Published as the README says, the server names of the test's endpoint.
    const auto publish = RunToEnd({RELEASE_SERVER_PROGRAM, "--dir", root / "release", "--version", "2.0.1.0",
                                   "--base-url", "http://" + kLoopback, "--write-tree", root / "site"});
    ASSERT_EQ(publish.exitCode, 0) << publish.err;
    StartServing(root);
    ASSERT_FALSE(HasFailure());
    const Nginx& server = *server_;

    // The program, started in the install directory.
    const auto update = RunToEnd({"/usr/bin/env", "-C", root / "install", "XDG_CONFIG_HOME=" + root / "config",
                                  "TMPDIR=" + root / "temp", "no_proxy=*", TAVRO_UPDATE_ONCE});

    EXPECT_EQ(update.exitCode, 0) << update.out << update.err << ReadFile(server.AccessLog());
    for (const char* name : {"TAVROSetUp.exe", "player.dll"})
        EXPECT_EQ(ReadFile(root / "install/" + name), ReadFile(root / "release/" + name)) << name;
    EXPECT_TRUE(Contains(ReadFile(root / "config/TAVROUpdate.ini"), "Ver=2.0.1.0\r\n"));
    EXPECT_TRUE(WaitFor([&] { return ReadFile(root / "install/setup-ran.txt") == root / "install\n"; },
                        std::chrono::seconds(10)));
    const std::string requests = ReadFile(server.AccessLog());
    for (const std::string& request :
         std::vector<std::string>{"\"GET /index.asp?action=Auto HTTP/1.1\" 200", "\"GET /update/2.0.1.0/list.ini HTTP/1.1\" 200",
          // Nothing installed: both files in the one bundle, player.dll
          // compressed, since it compresses well.
          "\"GET /" + BundleOf(root / "site/update/2.0.1.0/list.ini") + " HTTP/1.1\" 200"})
        EXPECT_TRUE(Contains(requests, request)) << request << " not in\n" << requests;
    EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 3) << requests;

    // A cut download resumes from nginx as from the release server, and the
    // stored files may be cached for ever, the reply and the lists not.
    httplib::Client client("127.0.0.1", testsupport::kEndpointPort);
    const std::string player = "/" + StoredFile(root / "release/player.dll", "player.dll");
    const auto whole = client.Get(player.c_str());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    for (const std::string& validator : {whole->get_header_value("ETag"), whole->get_header_value("Last-Modified")}) {
        const auto rest = client.Get(player.c_str(), {{"Range", "bytes=1000-"}, {"If-Range", validator}});
        ASSERT_TRUE(rest);
        EXPECT_EQ(rest->status, 206) << validator;
        EXPECT_EQ(rest->body, ReadFile(root / "release/player.dll").substr(1000)) << validator;
    }
    const auto changed = client.Get(player.c_str(), {{"Range", "bytes=1000-"}, {"If-Range", "\"0-0\""}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    // The list, to a client that accepts gzip, is the same list gzipped.
    const auto gzipped = client.Get("/update/2.0.1.0/list.ini", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(gzipped);
    EXPECT_EQ(gzipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(gzipped->get_header_value("Content-Length"),
              std::to_string(ReadFile(root / "site/update/2.0.1.0/list.ini.gz").size()));
    EXPECT_EQ(gzipped->body, ReadFile(root / "site/update/2.0.1.0/list.ini")) << "as the client decodes it";
    for (const char* path : {"/index.asp?action=Auto", "/update/2.0.1.0/list.ini"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-cache") << path;
    }
}

TEST_F(NginxPublishing, AReleasePublishedAgainMovesClientsOnABadReleaseBackToItsFilesThroughAPatch)
{
    TempDir root;
    for (const char* directory : {"good", "bad", "nginx", "install", "config", "temp"})
        fs::create_directory(root / directory);
    // Bytes that do not compress, so that the patch is the only smaller form.
    std::string good(200000, '\0');
    uint32_t state = 12345;
    for (char& byte : good)
        byte = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    std::string bad = good;
    bad.replace(5000, 12, "a bad change");
    for (const auto& [release, player] : {std::pair{"good", good}, std::pair{"bad", bad}}) {
        WriteFile(root / (std::string(release) + "/TAVROSetUp.exe"), "#!/bin/sh\n");
        WriteFile(root / (std::string(release) + "/player.dll"), player);
    }
    const std::vector<std::string> tree = {"--base-url", "http://" + kLoopback, "--write-tree", root / "site"};
    auto publish = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), RELEASE_SERVER_PROGRAM);
        arguments.insert(arguments.end(), tree.begin(), tree.end());
        return RunToEnd(arguments);
    };
    for (const auto& [release, version] : {std::pair{"good", "2.0.2.0"}, std::pair{"bad", "2.0.3.0"}}) {
        const auto run = publish({"--dir", root / release, "--version", version});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    StartServing(root);
    ASSERT_FALSE(HasFailure());
    const Nginx& server = *server_;
    auto update = [&] {
        return RunToEnd({"/usr/bin/env", "-C", root / "install", "XDG_CONFIG_HOME=" + root / "config",
                         "TMPDIR=" + root / "temp", "no_proxy=*", TAVRO_UPDATE_ONCE});
    };
    const auto onBad = update();
    ASSERT_EQ(onBad.exitCode, 0) << onBad.out << onBad.err;
    ASSERT_EQ(ReadFile(root / "install/player.dll"), bad);

    const auto missing = publish({"--republish", "2.0.9.0", "--as", "2.0.3.1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Contains(missing.err, root / "site" + " holds no version 2.0.9.0")) << missing.err;
    const auto again = publish({"--republish", "2.0.2.0", "--as", "2.0.3.1"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(Contains(again.out, "offers 2.0.3.1")) << again.out;
    const auto back = update();

    EXPECT_EQ(back.exitCode, 0) << back.out << back.err << ReadFile(server.AccessLog());
    EXPECT_EQ(ReadFile(root / "install/player.dll"), good);
    EXPECT_TRUE(Contains(ReadFile(root / "config/TAVROUpdate.ini"), "Ver=2.0.3.1\r\n"));
    const std::string patch = "\"GET /" + StoredFile(root / "good/player.dll", "player.dll") + "." +
                              *update_list::DescribedFile("", bad).sha256 + ".patch HTTP/1.1\" 200";
    EXPECT_TRUE(Contains(ReadFile(server.AccessLog()), patch)) << patch << " not in\n" << ReadFile(server.AccessLog());
}

TEST_F(NginxPublishing, TheSiteServesTheTreeOverHttpsToAClientThatTrustsItsAuthority)
{
    TempDir root;
    for (const char* directory : {"release", "nginx"})
        fs::create_directory(root / directory);
    WriteFile(root / "release/TAVROSetUp.exe", "#!/bin/sh\n");
    const auto publish = RunToEnd({RELEASE_SERVER_PROGRAM, "--dir", root / "release", "--version", "2.0.1.0",
                                   "--base-url", "https://localhost:" + std::to_string(TAVRO_NGINX_HTTPS_PORT),
                                   "--write-tree", root / "site"});
    ASSERT_EQ(publish.exitCode, 0) << publish.err;
    StartServing(root);
    ASSERT_FALSE(HasFailure());
    const std::string reply = "https://localhost:" + std::to_string(TAVRO_NGINX_HTTPS_PORT) + "/index.asp?action=Auto";
    ASSERT_TRUE(WaitFor([] { return Accepts(TAVRO_NGINX_HTTPS_PORT); }, std::chrono::seconds(10)));

    // curl, over the same TLS library as the Linux client, once with the
    // authority among those it trusts, once with the system's alone.
    const auto trusting = RunToEnd({"/usr/bin/curl", "-sS", "--cacert", root / "nginx/authority.pem", reply});
    const auto stranger = RunToEnd({"/usr/bin/curl", "-sS", reply});

    EXPECT_EQ(trusting.exitCode, 0) << trusting.err;
    EXPECT_EQ(trusting.out, ReadFile(root / "site/index.asp"));
    EXPECT_EQ(stranger.exitCode, 60) << stranger.err;  // CURLE_PEER_FAILED_VERIFICATION
}
