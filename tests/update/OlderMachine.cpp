/*
 * Lays out a throwaway machine with an older release on it, runs a program there as a child
 * process and reads back what the run left. Machine's constructor writes the files, record and
 * manifest; holds() and recordedVersion() inspect the same directories afterwards. start() ties a
 * child to them through its environment and working directory, and can kill it after a delay.
 * serveSigned() puts the new release on the fixture's server, so it has to come before a run that
 * should find it.
 */
#include "OlderMachine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "Gbk.h"
#include "JournalFields.h"
#include "update_list/SigningKey.h"

namespace testsupport {

namespace fs = std::filesystem;

const char kOldVersion[] = "2.0.0.4";
const char kNewVersion[] = "2.0.1.0";
const ReleaseFile kUsersFile = {"keep.txt", "the user's"};
// gone.dat is the earlier release's, by the manifest; the new one, which
// says it is the whole product, no longer names it.
const ReleaseFile kDroppedFile = {"gone.dat", "installed by the earlier release"};
const std::vector<ReleaseFile> kOldFiles = {{"data.dat", "old data"}, {"player.dll", "old player"}, kDroppedFile};
// player.dll and data.dat are in kOldFiles too, with other bytes, so a directory that mixes the
// two releases satisfies holds() for neither.
const std::vector<ReleaseFile> kNewFiles = {
    {"player.dll", std::string(3000, 'p')}, {"data.dat", std::string(2000, 'd')}, {"new.exe", "new program"}};

// Whole lines are sorted here and in the overload below, so the two results compare equal whatever
// order the manifest was written in.
Lines manifestLines(const std::vector<ReleaseFile>& files)
{
    Lines lines;
    for (const ReleaseFile& file : files)
        lines.push_back(digestOf(file.bytes) + " " + file.name);
    std::sort(lines.begin(), lines.end());
    return lines;
}

Lines manifestLines(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    // Empty text ends here too. The marker cannot equal the lines of real files, so a comparison
    // with an expected list fails and shows why.
    if (!std::getline(in, line) || line != "TAVROUpdate manifest")
        return {"<unreadable>"};
    Lines lines;
    std::getline(in, line);  // the directory
    while (std::getline(in, line) && line != "end")
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : ", ") + line;
    return text;
}

// Sorted because directory_iterator gives entries in no specified order. It does not descend, but
// a subdirectory's own name is listed.
Lines namesIn(const std::string& directory)
{
    Lines names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The paths are built from `root`, and `record` from `config`, so the members must stay declared
// in that order in the class.
Machine::Machine(Installed installed)
    : install(root / "install"), elsewhere(root / "elsewhere"), config(root / "config"), temp(root / "temp"),
      record(config + "/TAVROUpdate.ini")
{
    for (const std::string* directory : {&install, &elsewhere, &config, &temp})
        fs::create_directory(*directory);
    fs::permissions(temp, fs::perms::owner_all);  // the user's own, which holds the run's log
    if (installed == Installed::Nothing)
        return;
    for (const ReleaseFile& file : kOldFiles)
        WriteFile(install + "/" + file.name, file.bytes);
    WriteFile(install + "/" + kUsersFile.name, kUsersFile.bytes);
    WriteFile(record, std::string("[Version]\r\nVer=") + kOldVersion + "\r\nAuthor=TAVRO\r\n");
    // Of the old files the manifest names just gone.dat; data.dat, player.dll and the user's
    // keep.txt are on disk without an entry.
    WriteFile(config + "/TAVROUpdate.manifest",
              "TAVROUpdate manifest\ndirectory " + install + "\n" + manifestLines({kDroppedFile})[0] + "\nend\n");
}

std::string Machine::recordedVersion() const
{
    char version[MAX_PATH] = {};
    // With no record, or no Ver in it, the default makes this an empty string, which equals
    // neither version.
    GetPrivateProfileStringA("Version", "Ver", "", version, sizeof version, record.c_str());
    return version;
}

// `files` is a copy, so the user's file can be added to it. Comparing names first catches a
// missing or left-over file; the bytes are read only once the names agree.
bool Machine::holds(std::vector<ReleaseFile> files) const
{
    files.push_back(kUsersFile);
    Lines expected;
    for (const ReleaseFile& file : files)
        expected.push_back(file.name);
    std::sort(expected.begin(), expected.end());
    if (namesIn(install) != expected)
        return false;
    return std::all_of(files.begin(), files.end(),
                       [&](const ReleaseFile& file) { return ReadFile(install + "/" + file.name) == file.bytes; });
}

Ended start(const Machine& machine, const Lines& arguments, std::chrono::milliseconds killAfter,
            const std::string& directory, const Lines& added)
{
    const std::string startIn = directory.empty() ? machine.install : directory;
    // Everything the child needs is made before the fork: the tests run
    // trials on several threads, and a child of a threaded process that
    // allocates (setenv, a vector) can wait for ever on a lock another
    // thread held at the fork.
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + machine.config, "TMPDIR=" + machine.temp};
    environment.insert(environment.end(), added.begin(), added.end());
    // LeakSanitizer cannot work under ptrace, and fails the program.
    if (arguments.front() == "strace")
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        // The name keeps its '=', so "TMPDIR=/x" gives "TMPDIR=" and a longer name starting with
        // TMPDIR is not mistaken for it. An entry without '=' gives an empty name and is passed
        // on.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (name != "XDG_CONFIG_HOME=" && name != "TMPDIR=" &&
            !(name == "ASAN_OPTIONS=" && arguments.front() == "strace"))
            environment.push_back(entry);
    }
    // These pointers lead into the strings of `environment`, which must not grow or change from
    // here until the exec.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the parent. 126 means the directory could not be entered, 127 that the program could not
        // be started.
        if (chdir(startIn.c_str()) != 0)
            _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent holds this write end open, the read loop below would never see the end of
    // the output.
    close(out[1]);
    std::thread killer;
    std::promise<void> ended;
    // The thread waits on the promise instead of sleeping, so a child that ends early does not
    // hold the test up for the whole of `killAfter`.
    if (killAfter.count() > 0)
        killer = std::thread([child, killAfter, wait = ended.get_future()] {
            if (wait.wait_for(killAfter) == std::future_status::timeout)
                kill(child, SIGKILL);
        });
    std::string output;
    char buffer[256];
    ssize_t count;
    // The output is drained before waitpid: a child that filled the pipe with nobody reading would
    // block and not end.
    while ((count = read(out[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(count));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ended.set_value();
    if (killer.joinable())
        killer.join();
    Ended result;
    // A child ended by SIGKILL gives signal 9 and status -1; one that exits with 0 gives signal 0
    // and status 0.
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = testsupport::GbkToUtf8(output.substr(0, output.find('\n')));
    return result;
}

void OlderMachineTest::serveSigned(const std::vector<ReleaseFile>& files, bool complete)
{
    ServeRelease(kNewVersion, files);
    std::string list = ListFor(files, kNewVersion);
    // Inserted in front of "Ver=" before the list is signed, since the signature has to be made
    // over the final text.
    if (complete)
        list.replace(list.find("Ver="), 0, "Complete=1\r\n");
    const update_list::SigningKey publisher = update_list::SigningKey::FromPemFile(TAVRO_TEST_PUBLISHER_PEM);
    server.Route("/list.ini", httpfixture::Reply::Body(update_list::SignedListText(list, publisher)));
}

}  // namespace testsupport
