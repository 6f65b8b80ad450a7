// A power cut at any point of an update run and of the start after it. The
// program (KillChild) runs on a machine with an older release installed,
// its file calls recorded (power_cut/FileCallRecorder.cpp), then starts once
// more, recorded too. From the record, power_cut/CrashStates.h works out the
// states a power cut may leave, under Linux's rules and under NTFS's for the
// Windows installation's calls; each is laid out in a directory of its own
// and the program started on it. The start must leave the install directory
// wholly old or wholly new, the record and the dialog agreeing, the manifest
// naming only files on disk with their bytes, no journal (or one set aside),
// and everything outside the install directory and the record's as it was.
//
// The normal suite tries a few choices of lost changes at each point
// (power_cut/CrashStates.h) and records a few recoveries; the label
// power_cut_full (test preset linux-power-cut) many more, and every one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <limits>
#include <map>
#include <mutex>

#include "CrashStates.h"
#include "JournalFields.h"
#include "OlderMachine.h"
#include "RunFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using powercut::Call;
using powercut::CrashState;
using powercut::Rules;
using powercut::Tree;

constexpr size_t kStartsAtOnce = 6;
const ReleaseFile kUsersNotes = {"notes.txt", "the user's, beside the record"};
const char kNeighbour[] = "neighbour";

enum Phase { Download, Staging, Switch, Record, Manifest, CleanUp, NextStart, kPhases };
const char* const kPhaseNames[] = {"download", "staging", "switch", "record", "manifest", "clean-up", "next start (recovery)"};

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The phase a run has reached once the first `point` of `calls` are made:
// the downloads until the installation first touches the install directory
// or its journal or manifest; the switch from the first move of an installed file; the
// record from its first write; the manifest from its commit; then the
// clean-up; the next start from its first call, `nextStart`.
Phase phaseAt(const std::vector<Call>& calls, size_t point, size_t nextStart, const Machine& machine)
{
    Phase phase = Download;
    for (size_t i = 0; i < std::min(point, nextStart); ++i) {
        const Call& call = calls[i];
        const bool inInstall = call.path.rfind(machine.install + "/", 0) == 0;
        const bool installationsOwn = call.path.rfind(machine.config + "/", 0) == 0 &&
                                      (call.path.find(".journal") != std::string::npos ||
                                       call.path.find(".manifest") != std::string::npos);
        if (phase == Download && (inInstall || installationsOwn))
            phase = Staging;
        if (phase < Switch && call.kind == Call::Rename && (endsWith(call.to, ".tavro-old") ||
                                                            endsWith(call.path, ".tavro-new")))
            phase = Switch;
        if (phase < Record && call.path.find("TAVROUpdate.ini") != std::string::npos)
            phase = Record;
        if (phase < Manifest && call.kind == Call::Rename && endsWith(call.to, "/TAVROUpdate.manifest"))
            phase = Manifest;
        else if (phase == Manifest && call.kind == Call::Unlink)
            phase = CleanUp;
    }
    return point > nextStart || nextStart == 0 ? NextStart : phase;
}

// "<volume>:<file>:", the part of a file's identity that a file laid out
// anew cannot keep.
std::string identityPlace(const std::string& path)
{
    const std::string identity = identityOf(path);
    return identity.substr(0, identity.find(':', identity.find(':') + 1) + 1);
}

// `text` with each key of `replacements` replaced, in one pass.
std::string replaced(const std::string& text, const std::map<std::string, std::string>& replacements)
{
    std::string result;
    for (size_t at = 0; at < text.size();) {
        bool found = false;
        for (const auto& [from, to] : replacements)
            if (!from.empty() && text.compare(at, from.size(), from) == 0) {
                result += to;
                at += from.size();
                found = true;
                break;
            }
        if (!found)
            result += text[at++];
    }
    return result;
}

// A file of the machine before the run: the identity its journal lines
// give it, and its time of last write, which a rename keeps.
struct OriginalFile {
    std::string place;
    struct timespec modified;
};

// The calls of one machine's starts, and the machine as they found it.
struct Recording {
    const Machine* machine = nullptr;
    Tree before;
    std::map<int, OriginalFile> originals;  // by the inode numbers of `before`
    std::vector<Call> calls;
    size_t nextStart = 0;  // calls made before those of the next start's recovery
};

// `machine` as it is, before its calls are recorded.
Recording recordingOf(const Machine& machine)
{
    Recording recording;
    recording.machine = &machine;
    recording.before = powercut::TreeOf(machine.root.path().string());
    for (const auto& [path, inode] : recording.before.names) {
        struct stat status {};
        if (inode != Tree::kDirectory && stat(path.c_str(), &status) == 0)
            recording.originals[inode] = {identityPlace(path), status.st_mtim};
    }
    return recording;
}

// What a program started on `machine` needs to have its calls recorded
// into `file`.
Lines recorderEnvironment(const Machine& machine, const std::string& file)
{
    return {"LD_PRELOAD=" TAVRO_FILE_CALL_RECORDER, "TAVRO_RECORD_UNDER=" + machine.root.path().string(),
            "TAVRO_RECORD_TO=" + file, "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// Lays out `state` of `recording` in `machine`, with the paths and the
// identities of the original files the installation's own files (the
// journal, the manifest) name, and the names they have for their install
// directory, turned into those of the new place. A file
// laid out anew keeps its bytes and its time of last write, but not its
// place on the disk, which the power cut would have kept.
void layOut(const Recording& recording, const Tree& state, const Machine& machine)
{
    const std::string from = recording.machine->root.path().string();
    const std::string to = machine.root.path().string();
    std::map<std::string, std::string> replacements = {{from, to}};
    // The installation's files beside the record are named after the
    // install directory.
    const std::map<std::string, std::string> names = {
        {stateName(recording.machine->install, ""), stateName(machine.install, "")}};
    std::map<int, std::string> written;
    for (const auto& [path, inode] : state.names) {
        const std::string target = to + replaced(path.substr(from.size()), names);
        if (inode == Tree::kDirectory) {
            fs::create_directories(target);
            continue;
        }
        const auto earlier = written.find(inode);
        if (earlier != written.end()) {
            fs::create_hard_link(earlier->second, target);
            continue;
        }
        WriteFile(target, state.inodes.at(inode));
        written[inode] = target;
        const auto original = recording.originals.find(inode);
        if (original != recording.originals.end()) {
            const struct timespec times[2] = {original->second.modified, original->second.modified};
            utimensat(AT_FDCWD, target.c_str(), times, 0);
            replacements[original->second.place] = identityPlace(target);
        }
    }
    for (const auto& entry : fs::directory_iterator(machine.config)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = ReadFile(entry.path().string());
        const std::string translated = replaced(bytes, replacements);
        if (translated != bytes)
            WriteFile(entry.path().string(), translated);
    }
}

// Everything under the machine's root but the install directory, the
// record's and the run's log, which a start writes: each path with its
// bytes ("/" for a directory).
std::map<std::string, std::string> outside(const Machine& machine)
{
    const Tree tree = powercut::TreeOf(machine.root.path().string());
    std::map<std::string, std::string> files;
    for (const auto& [path, inode] : tree.names)
        if (path.rfind(machine.install, 0) != 0 && path.rfind(machine.config, 0) != 0 &&
            !endsWith(path, "/TAVROUpdate.log"))
            files[path] = inode == Tree::kDirectory ? "/" : tree.inodes.at(inode);
    return files;
}

// Under the NTFS rules the system's profile writer, which rewrites the
// record in place, may leave it empty (docs/architecture.md, What a power
// cut leaves): the recovery must put back what seeding wrote.
const char kLostOtherKeys[] = "the record lost its other keys";

// What is wrong once the program has started on a state, or "".
std::string brokenPromise(const Machine& machine, const std::map<std::string, std::string>& outsideBefore,
                          const Ended& next)
{
    const std::string recorded = machine.recordedVersion();
    const bool old = machine.holds(kOldFiles) && recorded == kOldVersion;
    const bool updated = machine.holds(kNewFiles) && recorded == kNewVersion;
    if (!old && !updated)
        return "the install directory holds " + joined(namesIn(machine.install)) + " with the record at \"" +
               recorded + "\"";
    if (next.out != recorded)
        return "the dialog shows \"" + next.out + "\" with the record at " + recorded;
    if (ReadFile(machine.config + "/" + kUsersNotes.name) != kUsersNotes.bytes)
        return "the user's file beside the record is gone or changed";
    bool setAside = false;
    for (const std::string& name : namesIn(machine.config)) {
        setAside = setAside || endsWith(name, ".journal.rejected");
        if (name != "TAVROUpdate.ini" && name != "TAVROUpdate.manifest" && !endsWith(name, ".journal.rejected") &&
            name != kUsersNotes.name && name != "TAVROUpdate.log" && name.rfind(".TAVROUpdate.ini.tmp", 0) != 0)
            return "beside the record: " + joined(namesIn(machine.config));
    }
    // The manifest names only files that are there with the bytes it says.
    const Lines manifest = manifestLines(ReadFile(machine.config + "/TAVROUpdate.manifest"));
    for (const std::string& line : manifest) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (!Exists(machine.install + "/" + name) || digestOf(ReadFile(machine.install + "/" + name)) + " " + name != line)
            return "the manifest names " + line + ", which is not on disk";
    }
    if (manifest != manifestLines(updated ? kNewFiles : std::vector<ReleaseFile>{kDroppedFile}) && !setAside)
        return "the manifest names " + joined(manifest) + " with the record at " + recorded;
    const std::map<std::string, std::string> outsideAfter = outside(machine);
    if (outsideAfter != outsideBefore) {
        Lines changed;
        for (const auto* files : {&outsideBefore, &outsideAfter})
            for (const auto& [path, bytes] : *files) {
                const auto* other = files == &outsideBefore ? &outsideAfter : &outsideBefore;
                const auto found = other->find(path);
                if (found == other->end() || found->second != bytes)
                    changed.push_back(path);
            }
        return "outside the install directory and the record's, changed: " + joined(changed);
    }
    if (ReadFile(machine.record).find("Author=TAVRO") == std::string::npos)
        return kLostOtherKeys;
    return "";
}

std::string describe(const Call& call)
{
    static const char* const kinds[] = {"create", "write", "truncate", "fsync", "syncfs",
                                        "rename", "link",  "unlink",   "mkdir", "rmdir"};
    return std::string(kinds[call.kind]) + " " + call.path + (call.to.empty() ? "" : " -> " + call.to);
}

// What the states of one record came to.
struct Tally {
    std::mutex lock;
    size_t perPhase[kPhases] = {};
    size_t produced = 0;
    size_t recoveriesRecorded = 0;
    std::vector<std::string> failures;
};

const char* nameOf(Rules rules) { return rules == Rules::LinuxMinimal ? "Linux" : "NTFS"; }

// The fuller run (TAVRO_POWER_CUT=full): many more choices of lost changes
// at each point, and every recovery recorded, not a few.
bool fullRun()
{
    const char* run = std::getenv("TAVRO_POWER_CUT");
    return run && std::string(run) == "full";
}

size_t recoveriesToRecord() { return fullRun() ? std::numeric_limits<size_t>::max() : 6; }

powercut::Bounds bounds()
{
    powercut::Bounds bounds;
    bounds.choicesPerPoint = fullRun() ? 256 : 8;
    return bounds;
}

void judgeStates(const Recording& recording, Rules rules, Tally& tally);

// Lays out `state`, starts the program on it and judges what the start
// left. With `recordRecovery`, the start is recorded and the states a power
// cut during its recovery may leave are judged too, under the same rules.
std::string startOn(const Recording& recording, const CrashState& state, bool recordRecovery, Rules rules,
                    Tally& tally)
{
    const Machine machine(Machine::Installed::Nothing);
    layOut(recording, state.tree, machine);
    const auto outsideBefore = outside(machine);
    const TempDir records;
    Recording recovery = recordingOf(machine);
    const Ended next = start(machine, {TAVRO_KILL_CHILD, "start"}, std::chrono::milliseconds::zero(), "",
                             recordRecovery ? recorderEnvironment(machine, records / "calls") : Lines{});
    std::string failure = brokenPromise(machine, outsideBefore, next);
    if (!failure.empty() || !recordRecovery)
        return failure;
    recovery.calls = powercut::ReadRecord(records / "calls");
    {
        std::lock_guard<std::mutex> guard(tally.lock);
        ++tally.recoveriesRecorded;
    }
    judgeStates(recovery, rules, tally);
    return "";
}

// Starts the program on each state of `recording` under `rules`, a few at
// once, and counts what came of them in `tally`. Recoveries are recorded
// from the states of a run (not of a recovery) that hold a journal.
void judgeStates(const Recording& recording, Rules rules, Tally& tally)
{
    const std::vector<Call> calls =
        rules == Rules::LinuxMinimal ? recording.calls : powercut::AsWindowsCalls(recording.before, recording.calls);
    const std::vector<Call> beforeNextStart(recording.calls.begin(),
                                            recording.calls.begin() + static_cast<long>(recording.nextStart));
    const size_t nextStart = rules == Rules::LinuxMinimal
                                 ? recording.nextStart
                                 : powercut::AsWindowsCalls(recording.before, beforeNextStart).size();
    const powercut::Exploration exploration = powercut::ExploreCrashStates(recording.before, calls, rules, bounds());
    const std::vector<CrashState>& states = exploration.states;
    std::vector<size_t> withJournal;
    if (recording.nextStart > 0)
        for (size_t i = 0; i < states.size(); ++i)
            for (const auto& [path, inode] : states[i].tree.names)
                if (inode != Tree::kDirectory && endsWith(path, ".journal") &&
                    path.rfind(recording.machine->config + "/", 0) == 0) {
                    withJournal.push_back(i);
                    break;
                }
    std::vector<bool> recordRecovery(states.size(), false);
    const size_t recoveries = std::min(recoveriesToRecord(), withJournal.size());
    for (size_t k = 0; k < recoveries; ++k)
        recordRecovery[withJournal[k * withJournal.size() / recoveries]] = true;
    // A recovery's states are judged on the thread that recorded it.
    const size_t atOnce = recording.nextStart > 0 ? kStartsAtOnce : 1;
    for (size_t first = 0; first < states.size(); first += atOnce) {
        std::vector<std::future<std::string>> running;
        for (size_t i = first; i < std::min(states.size(), first + atOnce); ++i)
            running.push_back(std::async(atOnce > 1 ? std::launch::async : std::launch::deferred, [&, i] {
                return startOn(recording, states[i], recordRecovery[i], rules, tally);
            }));
        for (size_t i = 0; i < running.size(); ++i) {
            const CrashState& state = states[first + i];
            const Phase phase = phaseAt(calls, state.point, nextStart, *recording.machine);
            const std::string failure = running[i].get();
            std::lock_guard<std::mutex> guard(tally.lock);
            ++tally.perPhase[phase];
            if (!failure.empty())
                tally.failures.push_back(std::string(nameOf(rules)) + ", " + kPhaseNames[phase] + ", cut after call " +
                                         std::to_string(state.point) +
                                         (state.point > 0 ? " (" + describe(calls[state.point - 1]) + ")" : "") +
                                         ": " + failure);
        }
    }
    std::lock_guard<std::mutex> guard(tally.lock);
    tally.produced += exploration.produced;
}

class PowerCutTest : public OlderMachineTest {
protected:
    void SetUp() override
    {
        serveSigned(kNewFiles, true);
        WriteFile(machine_.config + "/" + kUsersNotes.name, kUsersNotes.bytes);
        fs::create_directory(machine_.root / kNeighbour);
        WriteFile(machine_.root / kNeighbour + "/" + kUsersFile.name, kUsersFile.bytes);
    }

    // The run and the start after it, recorded.
    Recording record()
    {
        Recording recording = recordingOf(machine_);
        const std::string file = records_ / "calls";
        const Lines environment = recorderEnvironment(machine_, file);
        const Ended run = start(machine_, {TAVRO_KILL_CHILD, "run"}, std::chrono::milliseconds::zero(), "", environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(machine_.holds(kNewFiles)) << joined(namesIn(machine_.install));
        recording.nextStart = powercut::ReadRecord(file).size();
        start(machine_, {TAVRO_KILL_CHILD, "start"}, std::chrono::milliseconds::zero(), "", environment);
        recording.calls = powercut::ReadRecord(file);
        EXPECT_GT(recording.nextStart, 20u);
        return recording;
    }

    // Judges every state of `recording` under `rules`; expects each to keep
    // the promise, and prints how many states each phase gave.
    static void judge(const Recording& recording, Rules rules)
    {
        const auto began = std::chrono::steady_clock::now();
        Tally tally;
        judgeStates(recording, rules, tally);
        for (size_t i = 0; i < std::min<size_t>(tally.failures.size(), 20); ++i)
            ADD_FAILURE() << tally.failures[i];
        EXPECT_EQ(tally.failures.size(), 0u);
        size_t judged = 0;
        for (size_t count : tally.perPhase)
            judged += count;
        std::printf("%s: %zu calls recorded, %zu states produced, %zu distinct judged (%zu recoveries recorded), "
                    "in %.1f s:",
                    nameOf(rules), recording.calls.size(), tally.produced, judged, tally.recoveriesRecorded,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        for (int phase = 0; phase < kPhases; ++phase)
            std::printf(" %s %zu%s", kPhaseNames[phase], tally.perPhase[phase], phase + 1 < kPhases ? "," : "\n");
    }

    Machine machine_;
    TempDir records_;
};

TEST_F(PowerCutTest, EveryStateAPowerCutMayLeaveStartsWhollyOldOrWhollyNew)
{
    const Recording recording = record();
    if (HasFailure())
        return;
    judge(recording, Rules::LinuxMinimal);
    judge(recording, Rules::WindowsNtfs);
}

}  // namespace
