// The program killed at every step of an installation, then started again.
// Each trial starts the program (KillChild "run") on a machine with an older
// version installed, under strace, which kills it at the N-th call of one
// system call among those that change files (a rename, a link, an unlink, a
// sync, and a write on the installation's own paths: the downloads' writes
// come in chunks of any size, so that their number changes from run to run).
// The next start must
// find the install directory wholly old or wholly new, byte for byte, the
// record and the dialog agreeing with it, and nothing of the installation's
// left; a run after it must then complete the update.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "Gbk.h"
#include "JournalFields.h"
#include "OlderMachine.h"
#include "RunFixture.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const char* const kFileChanges[] = {"rename", "renameat", "renameat2", "link",   "linkat",
                                    "unlink", "unlinkat", "fsync",     "fdatasync", "syncfs"};
const char kWrite[] = "write";
// How many trials run at once: they mostly wait on the run's pauses.
constexpr size_t kTrialsAtOnce = 6;

// The installation's own paths, which strace watches.
Lines watchedPaths(const Machine& machine)
{
    Lines paths = {machine.install,
                   machine.config,
                   machine.record,
                   machine.config + "/" + stateName(machine.install),
                   machine.config + "/" + stateName(machine.install, ".journal.new"),
                   machine.config + "/TAVROUpdate.manifest",
                   machine.config + "/" + stateName(machine.install, ".manifest.new")};
    for (const ReleaseFile& file : kNewFiles)
        for (const char* suffix : {"", ".tavro-new", ".tavro-old"})
            paths.push_back(machine.install + "/" + file.name + suffix);
    for (const char* suffix : {"", ".tavro-old"})
        paths.push_back(machine.install + "/" + kDroppedFile.name + suffix);
    return paths;
}

// strace, following every thread; for writes, watching only the
// installation's paths.
Lines underStrace(const Machine& machine, const std::string& syscalls, const Lines& options)
{
    Lines arguments = {"strace", "-f", "-qq", "-e", "signal=none"};
    for (const std::string& path : watchedPaths(machine)) {
        if (syscalls != kWrite)
            break;
        arguments.push_back("-P");
        arguments.push_back(path);
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(TAVRO_KILL_CHILD);
    arguments.push_back("run");
    return arguments;
}

std::string fileChanges()
{
    std::string set;
    for (const char* name : kFileChanges)
        set += (set.empty() ? "" : ",") + std::string(name);
    return set;
}

bool isTraced(const std::string& call)
{
    return call == kWrite || std::find(std::begin(kFileChanges), std::end(kFileChanges), call) != std::end(kFileChanges);
}

// A kill point: the N-th call of one system call, in any one thread.
struct KillPoint {
    std::string syscall;
    int n;
    const char* signal;
};

std::string describe(const KillPoint& point)
{
    return point.syscall + " #" + std::to_string(point.n) + " (" + point.signal + ")";
}

class KillTest : public OlderMachineTest {
protected:
    void SetUp() override
    {
        if (system("strace -V >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace is not installed";
        serveSigned(kNewFiles, true);
    }

    // Every kill point of a run, from runs that are only watched: for each
    // system call, as many as the busiest thread made.
    std::vector<KillPoint> census(const char* signal)
    {
        std::map<std::pair<std::string, std::string>, int> calls;  // (thread, system call)
        for (const std::string& syscalls : {fileChanges(), std::string(kWrite)}) {
            Machine machine;
            const std::string log = machine.root / "census.log";
            const Ended run = start(machine, underStrace(machine, syscalls, {"-o", log, "-e", "trace=" + syscalls}));
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(machine.holds(kNewFiles));
            std::ifstream lines(log);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::string thread, call;
                words >> thread >> call;
                call = call.substr(0, call.find('('));
                if (isTraced(call))
                    ++calls[{thread, call}];
            }
        }
        std::map<std::string, int> most;
        for (const auto& [key, count] : calls)
            most[key.second] = std::max(most[key.second], count);
        std::vector<KillPoint> points;
        for (const auto& [call, count] : most)
            for (int n = 1; n <= count; ++n)
                points.push_back({call, n, signal});
        return points;
    }

    // What is wrong with the machine once the program has started again
    // after a kill, or "" when the promise holds.
    static std::string brokenPromise(const Machine& machine)
    {
        const Ended next = start(machine, {TAVRO_KILL_CHILD, "start"});
        const std::string recorded = machine.recordedVersion();
        const bool old = machine.holds(kOldFiles) && recorded == kOldVersion;
        const bool updated = machine.holds(kNewFiles) && recorded == kNewVersion;
        if (!old && !updated)
            return "the install directory holds " + joined(namesIn(machine.install)) + " with the record at " + recorded;
        if (next.out != recorded)
            return "the dialog shows \"" + next.out + "\" with the record at " + recorded;
        // The record's own writer may leave a temporary file when killed in
        // the middle of writing it; it is not the installation's.
        Lines beside;
        for (const std::string& name : namesIn(machine.config))
            if (name.rfind(".TAVROUpdate.ini.tmp-", 0) != 0)
                beside.push_back(name);
        if (beside != (Lines{"TAVROUpdate.ini", "TAVROUpdate.manifest"}))
            return "beside the record: " + joined(beside);
        // The manifest goes with the files.
        const Lines manifest = manifestLines(ReadFile(machine.config + "/TAVROUpdate.manifest"));
        if (manifest != manifestLines(updated ? kNewFiles : std::vector<ReleaseFile>{kDroppedFile}))
            return "the manifest names " + joined(manifest) + " with the record at " + recorded;
        return "";
    }

    // The update after a kill and a start: installed, whichever way the
    // start left the machine.
    static std::string incompleteUpdate(const Machine& machine)
    {
        const Ended run = start(machine, {TAVRO_KILL_CHILD, "run"});
        if (!machine.holds(kNewFiles) || machine.recordedVersion() != kNewVersion)
            return "the next run ended with \"" + run.out + "\" and " + joined(namesIn(machine.install));
        return "";
    }

    // Runs `trial` on a machine of its own for each of `cases`, a few at a
    // time; expects each to keep the promise.
    template <typename Case, typename Trial>
    void runTrials(const std::vector<Case>& cases, Trial trial, std::string (*name)(const Case&))
    {
        for (size_t first = 0; first < cases.size(); first += kTrialsAtOnce) {
            std::vector<std::future<std::string>> running;
            for (size_t i = first; i < std::min(cases.size(), first + kTrialsAtOnce); ++i)
                running.push_back(std::async(std::launch::async, [&, i] {
                    Machine machine;
                    std::string failure = trial(machine, cases[i]);
                    if (failure.empty())
                        failure = brokenPromise(machine);
                    if (failure.empty())
                        failure = incompleteUpdate(machine);
                    return failure;
                }));
            for (size_t i = 0; i < running.size(); ++i) {
                const std::string failure = running[i].get();
                EXPECT_EQ(failure, "") << name(cases[first + i]);
            }
        }
    }

    static std::string killAt(const Machine& machine, const KillPoint& point)
    {
        const std::string inject = point.syscall + ":signal=" + point.signal + ":when=" + std::to_string(point.n);
        const Ended run = start(machine, underStrace(machine, point.syscall, {"-o", "/dev/null", "-e", "inject=" + inject}));
        const int expected = std::string(point.signal) == "SIGKILL" ? SIGKILL : SIGTERM;
        if (run.signal != expected)
            return "the run was not killed (status " + std::to_string(run.status) + ")";
        return "";
    }
};

TEST_F(KillTest, AKillAtAnyFileChangeOfTheInstallationLeavesItWhollyOldOrWhollyNew)
{
    const std::vector<KillPoint> points = census("SIGKILL");
    EXPECT_GT(points.size(), 20u);
    runTrials(points, killAt, describe);
    std::printf("%zu kill points\n", points.size());
}

TEST_F(KillTest, SigtermAtEachRenameAndSyncDoesTheSame)
{
    std::vector<KillPoint> points;
    for (const KillPoint& point : census("SIGTERM"))
        if (point.syscall.find("rename") == 0 || point.syscall.find("sync") != std::string::npos)
            points.push_back(point);
    EXPECT_FALSE(points.empty());
    runTrials(points, killAt, describe);
}

// The record and the journals are one place for the machine, the install
// directory wherever the program starts: a start from another directory in
// between must leave the cut installation for the start in its own.
TEST_F(KillTest, AStartElsewhereAfterAKillAtAnyRenameLeavesTheInstallationToItsOwnStart)
{
    std::vector<KillPoint> points;
    for (const KillPoint& point : census("SIGKILL"))
        if (point.syscall.find("rename") == 0)
            points.push_back(point);
    EXPECT_FALSE(points.empty());
    runTrials(
        points,
        [](const Machine& machine, const KillPoint& point) {
            std::string failure = killAt(machine, point);
            if (!failure.empty())
                return failure;
            const Lines besideBefore = namesIn(machine.config);
            const Lines installBefore = namesIn(machine.install);
            start(machine, {TAVRO_KILL_CHILD, "start"}, std::chrono::milliseconds::zero(), machine.elsewhere);
            if (namesIn(machine.config) != besideBefore)
                return "the start elsewhere changed beside the record " + joined(besideBefore) + " into " +
                       joined(namesIn(machine.config));
            if (namesIn(machine.install) != installBefore || !namesIn(machine.elsewhere).empty())
                return "the start elsewhere changed the install directory's " + joined(installBefore) + " into " +
                       joined(namesIn(machine.install));
            return std::string();
        },
        describe);
}

TEST_F(KillTest, AKillAtRandomInstantsOfTheRunDoesTheSame)
{
    // The whole run takes a little over the list's 1.1 s of pauses; the
    // installation comes at its end.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> instant(900, 1500);
    std::vector<int> instants;
    for (int i = 0; i < 12; ++i)
        instants.push_back(instant(random));
    runTrials(
        instants,
        [](const Machine& machine, int milliseconds) {
            start(machine, {TAVRO_KILL_CHILD, "run"}, std::chrono::milliseconds(milliseconds));
            return std::string();
        },
        +[](const int& milliseconds) { return "killed after " + std::to_string(milliseconds) + " ms"; });
}

}  // namespace

namespace {

// The clean-up after a good installation stops at the first delete that
// fails: what follows the list (the staging directory, then the working
// directory) stays for the next update, which takes the working directory
// again and clears it.
TEST_F(KillTest, ACleanUpDeleteThatFailsLeavesTheRestAndTheNextUpdateClearsIt)
{
    Machine machine;
    // A working directory of this user's from an earlier run, which the
    // run takes again: its list's path is then known to strace beforehand.
    const std::string work = machine.temp + "/TAVROUpdate-earlie";
    fs::create_directory(work);
    fs::permissions(work, fs::perms::owner_all);
    const std::string list = work + "/TemUpLst.ini";
    const Ended run = start(machine, {"strace", "-f", "-qq", "-o", "/dev/null", "-P", list, "-e",
                                      "inject=unlink,unlinkat,rmdir:error=EBUSY", TAVRO_KILL_CHILD, "run"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(machine.holds(kNewFiles));
    EXPECT_EQ(machine.recordedVersion(), kNewVersion);
    EXPECT_EQ(namesIn(work), (Lines{"TemUpLst.ini", "kept", "upTemp"}));
    EXPECT_NE(ReadFile(machine.temp + "/TAVROUpdate.log").find("could not be deleted; what follows it in the clean-up is left"),
              std::string::npos);

    WriteFile(machine.record, std::string("[Version]\r\nVer=") + kOldVersion + "\r\n");
    start(machine, {TAVRO_KILL_CHILD, "run"});
    EXPECT_EQ(machine.recordedVersion(), kNewVersion);
    EXPECT_EQ(namesIn(machine.temp), Lines{"TAVROUpdate.log"});
}

}  // namespace

namespace {

// A download cut off by the program's end is kept as far as it got, and
// the next start goes on from there.
TEST_F(KillTest, ADownloadCutOffByTheProgramsEndGoesOnAtTheNextStart)
{
    Machine machine;
    const ReleaseFile big = {"big.dat", std::string(4 * 1024 * 1024, 'b')};
    serveSigned({big}, false);
    server.Route("/files/big.dat", httpfixture::Reply::StaticFile(machine.root / "big.dat"));
    WriteFile(machine.root / "big.dat", big.bytes);
    const std::string work = machine.temp + "/TAVROUpdate-earlie";
    fs::create_directory(work);
    fs::permissions(work, fs::perms::owner_all);
    const std::string sha256 = digestOf(big.bytes).substr(digestOf(big.bytes).find(' ') + 1);
    const std::string body = work + "/kept/" + sha256;
    const Ended killed = start(machine, {"strace", "-f", "-qq", "-o", "/dev/null", "-P", body, "-e",
                                         "inject=write:signal=KILL:when=20", TAVRO_KILL_CHILD, "run"});
    EXPECT_EQ(killed.signal, SIGKILL);
    ASSERT_TRUE(fs::exists(body));
    const uintmax_t kept = fs::file_size(body);
    EXPECT_GT(kept, 0u);

    start(machine, {TAVRO_KILL_CHILD, "run"});
    EXPECT_EQ(machine.recordedVersion(), kNewVersion);
    EXPECT_EQ(ReadFile(machine.install + "/big.dat"), big.bytes);
    EXPECT_NE(ReadFile(machine.temp + "/TAVROUpdate.log").find(", on from " + std::to_string(kept) + " kept bytes"),
              std::string::npos);
}

}  // namespace
