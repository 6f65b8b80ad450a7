// A machine with an older release of the product installed, in directories
// of its own, and the program (KillChild) started on it as a user would
// start it: where the tests that end an installation half way begin.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "TempDir.h"

namespace testsupport {

using Lines = std::vector<std::string>;

extern const char kOldVersion[];
extern const char kNewVersion[];
extern const ReleaseFile kUsersFile;
// gone.dat is the earlier release's, by the manifest; the new one, which
// says it is the whole product, no longer names it.
extern const ReleaseFile kDroppedFile;
extern const std::vector<ReleaseFile> kOldFiles;
extern const std::vector<ReleaseFile> kNewFiles;

// The manifest's lines for `files` as installed, sorted: "<size> <sha256> <name>".
Lines manifestLines(const std::vector<ReleaseFile>& files);
// The files a manifest names, sorted; {"<unreadable>"} when it is not one.
Lines manifestLines(const std::string& text);
std::string joined(const Lines& lines);
Lines namesIn(const std::string& directory);

struct Machine {
    enum class Installed { OlderRelease, Nothing };
    // The directories, and in them the older release, its record and its
    // manifest, and a file of the user's; or only the directories.
    explicit Machine(Installed installed = Installed::OlderRelease);

    std::string recordedVersion() const;
    // Whether the install directory holds exactly `files` and the user's
    // file, byte for byte.
    bool holds(std::vector<ReleaseFile> files) const;

    TempDir root;
    // `elsewhere`: another directory the program may be started in.
    const std::string install, elsewhere, config, temp, record;
};

struct Ended {
    int signal = 0;   // the signal that ended it, or 0
    int status = -1;  // its exit status otherwise
    std::string out;  // its first line of output, as UTF-8
};

// Runs `arguments` as the program would be started on `machine`: in
// `directory` (by default its install directory), with its configuration
// and temporary directories, and `environment` ("NAME=value") added.
// `killAfter`: SIGKILL after that long, unless it has ended.
Ended start(const Machine& machine, const Lines& arguments,
            std::chrono::milliseconds killAfter = std::chrono::milliseconds::zero(), const std::string& directory = "",
            const Lines& environment = {});

// A test that serves the new release of kNewFiles and kNewVersion.
class OlderMachineTest : public RunFixture {
protected:
    // `files` as the new version, in a list the test publisher signed: the
    // program is built with its key. `complete`: the list says Complete=1.
    void serveSigned(const std::vector<ReleaseFile>& files, bool complete);
};

}  // namespace testsupport
