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
        return WaitFor([&] { return fs::exists(directory_ + "/nginx.pid"); }, std::chrono::seconds(10));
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

}  // namespace

TEST(NginxPublishing, TheReadmeShowsTheSiteConfigurationAsItIs)
{
    EXPECT_TRUE(Contains(ReadFile(TAVRO_README), "\n" + Indented(kSite) + "\n")) << Indented(kSite);
}

TEST(NginxPublishing, AReleaseWrittenAsATreeUpdatesAnInstallThroughNginx)
{
    const std::string nginx = FindNginx();
    if (nginx.empty())
        GTEST_SKIP() << "nginx is not installed (the Debian package nginx); tools/scripts/install-packages.sh tests "
                        "installs it";
    TempDir root;
    for (const char* directory : {"release", "nginx", "install", "config", "temp"})
        fs::create_directory(root / directory);
    WriteFile(root / "release/TAVROSetUp.exe", "#!/bin/sh\npwd > setup-ran.txt\n");
    WriteFile(root / "release/player.dll", std::string("MZ\0\x90\r\n", 6) + std::string(100000, 'p'));

    // Published as the README says, the server names of the test's endpoint.
    const auto publish = RunToEnd({RELEASE_SERVER_PROGRAM, "--dir", root / "release", "--version", "2.0.1.0",
                                   "--base-url", "http://" + kLoopback, "--write-tree", root / "site"});
    ASSERT_EQ(publish.exitCode, 0) << publish.err;
    std::string site = ReplacedOnce(kSite, "listen 80;", "listen " + kLoopback + ";");
    site = ReplacedOnce(site, "server_name update.tavro.example;", "server_name 127.0.0.1;");
    site = ReplacedOnce(site, "root /srv/tavro;", "root " + root / "site" + ";");
    Nginx server(nginx, root / "nginx", site);
    ASSERT_EQ(server.Check(), "");
    ASSERT_TRUE(server.Start()) << ReadFile(server.ErrorLog());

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
