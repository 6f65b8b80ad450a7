/*
 * Starts a web server for one release on a loopback port and records whether it came up. The
 * constructor refuses a port already in use, then either runs tavro-release-server directly or
 * hands over to StartNginx. That path has the release server write a static tree, adapts the site
 * configuration to that tree and port, wraps it in a complete nginx configuration and starts nginx
 * on it. Both paths leave the running process in process_ and, on failure, a reason in failure_.
 */
#include "ServedRelease.h"

#include "BenchRelease.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error. For the site configuration
    // the first ReplaceOnce then fails; for the error log the message just gains nothing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first `from` in `text` by `to`; false when there is none.
bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// nginx as one process in the foreground, with its files in `directory`,
// configured as a Debian install serves static files (sendfile, no
// request log), around the site configuration of the README.
std::string NginxConfiguration(const std::string& directory, const std::string& site)
{
    std::string config = "daemon off;\nmaster_process off;\npid " + directory + "/nginx.pid;\nerror_log " +
                         directory + "/error.log;\nevents { worker_connections 64; }\nhttp {\n";
    if (fs::exists("/etc/nginx/mime.types"))
        config += "include /etc/nginx/mime.types;\n";
    config += "access_log off;\nsendfile on;\ntcp_nopush on;\n";
    // Without these lines nginx would use the temporary directories built into it, which an
    // ordinary user often cannot write to.
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        config += std::string(kind) + "_temp_path " + directory + "/" + kind + ";\n";
    // The site text goes inside the http block opened above, and the last brace closes that block.
    return config + site + "}\n";
}

}  // namespace

const char* NameOf(ServerKind kind)
{
    switch (kind) {
    case ServerKind::ReleaseServerKeepAlive:
        return "release server, connections kept alive";
    case ServerKind::ReleaseServerClosingEach:
        return "release server, each connection closed";
    case ServerKind::Nginx:
        return "nginx";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

ServedRelease::ServedRelease(ServerKind kind, const std::string& release, const std::string& version,
                             uint16_t port, const std::string& baseUrl, const std::string& workDirectory,
                             const std::string& earlierRelease)
{
    fs::create_directories(workDirectory);
    // A server left on the port would answer in place of the one started.
    if (Accepts(port)) {
        failure_ = "something already listens on 127.0.0.1:" + std::to_string(port);
        return;
    }
    if (kind == ServerKind::Nginx) {
        // StartNginx sets failure_ itself, so only its result is kept here.
        ready_ = StartNginx(release, version, port, baseUrl, workDirectory, earlierRelease);
        return;
    }
    std::vector<std::string> command = {BENCH_RELEASE_SERVER_PATH, "--dir", release, "--version", version,
                                        "--port", std::to_string(port), "--base-url", baseUrl};
    // The two release server kinds differ in this flag alone.
    if (kind == ServerKind::ReleaseServerClosingEach)
        command.push_back("--close-connections");
    process_ = std::make_unique<Background>(command);
    // It listens before its routes are in place; this line comes after.
    ready_ = process_->WaitUntilPrinted("listening on ");
    if (!ready_)
        failure_ = "tavro-release-server did not start: " + process_->Output();
}

bool ServedRelease::StartNginx(const std::string& release, const std::string& version, uint16_t port,
                               const std::string& baseUrl, const std::string& workDirectory,
                               const std::string& earlierRelease)
{
    const std::string nginx = FindProgram("nginx");
    if (nginx.empty()) {
        failure_ = "nginx is not installed (the Debian package nginx)";
        return false;
    }
    const std::string loopback = "127.0.0.1:" + std::to_string(port);
    const std::string tree = workDirectory + "/site";
    // The earlier release goes into the same tree first, so that the current one is published over
    // it. With no earlier release the left side is true and no command runs.
    const bool earlierWritten =
        earlierRelease.empty() || Run({BENCH_RELEASE_SERVER_PATH, "--dir", earlierRelease, "--version",
                                       kInstalledVersion, "--base-url", baseUrl, "--write-tree", tree})
                                      .ok;
    const Child written = Run({BENCH_RELEASE_SERVER_PATH, "--dir", release, "--version", version, "--base-url",
                               baseUrl, "--write-tree", tree});
    if (!earlierWritten || !written.ok) {
        failure_ = "tavro-release-server --write-tree failed";
        return false;
    }
    std::string site = ReadAll(BENCH_NGINX_SITE);
    if (!ReplaceOnce(site, "listen 80;", "listen " + loopback + ";") ||
        !ReplaceOnce(site, "server_name update.tavro.example;", "server_name 127.0.0.1;") ||
        !ReplaceOnce(site, "root /srv/tavro;", "root " + tree + ";") ||
        // Over plain http alone, as curl and rsync are compared.
        !ReplaceOnce(site, "listen 443 ssl;", "") ||
        !ReplaceOnce(site, "ssl_certificate /etc/ssl/tavro/update.tavro.example.pem;", "") ||
        !ReplaceOnce(site, "ssl_certificate_key /etc/ssl/tavro/update.tavro.example.key;", "")) {
        failure_ = std::string(BENCH_NGINX_SITE) + " no longer has the lines this benchmark replaces";
        return false;
    }
    const std::string config = workDirectory + "/nginx.conf";
    std::ofstream(config) << NginxConfiguration(workDirectory, site);
    // The -e option names the error log on the command line, so messages from before the
    // configuration is read land in the same file that the failure text below reads.
    process_ = std::make_unique<Background>(
        std::vector<std::string>{nginx, "-p", workDirectory, "-e", workDirectory + "/error.log", "-c", config});
    if (process_->WaitUntilListening(port))
        return true;
    failure_ = "nginx did not start: " + process_->Output() + ReadAll(workDirectory + "/error.log");
    return false;
}
