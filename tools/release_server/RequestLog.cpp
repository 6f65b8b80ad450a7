#include "RequestLog.h"

#include <cstdio>
#include <ctime>

namespace release_server {

void LogRequestsToStdout(httpfixture::Server& server)
{
    server.ReportRequestsTo([](const httpfixture::RecordedRequest& request, int status) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char time[32];
        std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
        const std::string query = request.query.empty() ? "" : "?" + request.query;
        // One call per line, so lines from parallel requests do not mix.
        std::printf("%s %s %s%s %d\n", time, request.method.c_str(), request.path.c_str(), query.c_str(), status);
        std::fflush(stdout);
    });
}

}  // namespace release_server
