#include "RsyncModule.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

RsyncModule::RsyncModule(const std::string& directory, uint16_t port, const std::string& workDirectory)
{
    std::filesystem::create_directories(workDirectory);
    const std::string rsync = FindProgram("rsync");
    if (rsync.empty()) {
        failure_ = "rsync is not installed (the Debian package rsync)";
        return;
    }
    // Checked before the start, since a listener already there could pass for the daemon in the
    // wait below.
    if (Accepts(port)) {
        failure_ = "something already listens on 127.0.0.1:" + std::to_string(port);
        return;
    }
    // Run by root, the daemon would read the module as nobody: it reads it
    // as whoever runs the benchmark.
    const std::string config = workDirectory + "/rsyncd.conf";
    // The unnamed stream closes at the end of this statement, so the file is written out before
    // the daemon starts.
    std::ofstream(config) << "use chroot = no\nuid = " << getuid() << "\ngid = " << getgid() << "\nlog file = "
                          << workDirectory << "/rsyncd.log\n[release]\npath = " << directory << "\nread only = yes\n";
    process_ = std::make_unique<Background>(std::vector<std::string>{rsync, "--daemon", "--no-detach",
                                                                     "--address=127.0.0.1",
                                                                     "--port=" + std::to_string(port),
                                                                     "--config=" + config});
    ready_ = process_->WaitUntilListening(port);
    if (!ready_)
        failure_ = "rsync --daemon did not start: " + process_->Output();
}

std::string RsyncModule::Url(uint16_t port)
{
    return "rsync://127.0.0.1:" + std::to_string(port) + "/release/";
}
