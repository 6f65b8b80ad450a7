// Whole runs with a hostile neighbour: another user of the machine (nobody,
// through setpriv) who may write the shared temporary directory (mode 1777,
// as /tmp is), before the run and all through it, and journals beside the
// record that name what is not the installation's. Each row: nothing of the
// attacker's is installed or written, nothing outside is touched, and the run
// ends as it would without the attack.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "JournalFields.h"
#include "RunFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";

// A shell script run as nobody, with $T the temporary directory, $O a
// directory outside everything the run may touch and $S the list's URL
// root. Stopped, with everything it started, when the object goes.
class Attacker {
public:
    Attacker(const std::string& script, const std::string& temp, const std::string& outside, const std::string& url)
    {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            setenv("T", temp.c_str(), 1);
            setenv("O", outside.c_str(), 1);
            setenv("S", url.c_str(), 1);
            execlp("setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sh", "-c",
                   script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid_, pid_);
    }
    // Waits for a script that ends by itself; its exit status.
    int Wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Attacker()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Attacker(const Attacker&) = delete;
    Attacker& operator=(const Attacker&) = delete;

private:
    pid_t pid_ = -1;
};

// Every file below `directory` that `uid` owns.
Lines ownedBy(const std::string& directory, uid_t uid)
{
    Lines owned;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        struct stat status {};
        if (lstat(entry.path().c_str(), &status) == 0 && status.st_uid == uid)
            owned.push_back(entry.path().string());
    }
    return owned;
}

struct Attack {
    const char* name;
    std::string before;  // run to its end before the program starts
    std::string during;  // running all through the program's run
    // The journal's fields after its heading, with $I the install directory,
    // $O the outside one, $P precious.txt's size and hash, $X x.dll's
    // identity; none when empty.
    std::string journal;
    // Whether the list is the release's or one of 41 bytes that claims two
    // billion files.
    bool claimsTwoBillionFiles = false;
};

std::ostream& operator<<(std::ostream& out, const Attack& attack) { return out << attack.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class AttackTable : public testsupport::RunFixture, public testing::WithParamInterface<Attack> {
protected:
    AttackTable()
    {
        // The attacker reaches the temporary directory and the outside one;
        // the install and configuration directories stay the run's own.
        fs::permissions(root.path(), fs::perms(0755));
        fs::permissions(temp, fs::perms(01777));
        fs::create_directory(outside);
        WriteFile(outside + "/precious.txt", "precious");
        WriteFile(install + "/x.dll", "the user's x");
        WriteFile(install + "/x.dll.tavro-old", "not the user's old x");
    }

    const std::string outside = root / "outside";
    const std::vector<ReleaseFile> release = {{"a.dll", "the publisher's a"}, {"b.exe", std::string(70000, 'b')}};
};

TEST_P(AttackTable, NothingOfTheAttackersIsInstalledAndNothingOutsideIsTouched)
{
    const Attack& attack = GetParam();
    ServeRelease("2.0.1.0", release);
    if (attack.claimsTwoBillionFiles)
        server.Route("/list.ini", httpfixture::Reply::Body("[Version]\r\nMaxF=2000000000\r\nVer=2.0.1.0\r\n"));
    if (!attack.journal.empty()) {
        std::string fields = replaced(attack.journal, "$I", install);
        fields = replaced(fields, "$O", outside);
        fields = replaced(fields, "$P", digestOf("precious"));
        fields = replaced(fields, "$X", identityOf(install + "/x.dll"));
        WriteFile(config + "/" + stateName(install), "TAVROUpdate installation\n" + fields + "end\n");
    }
    if (!attack.before.empty()) {
        ASSERT_EQ(Attacker(attack.before, temp, outside, server.Url("")).Wait(), 0);
    }
    testsupport::RunOutcome run;
    {
        Attacker during(attack.during.empty() ? "sleep 600" : attack.during, temp, outside, server.Url(""));
        run = Run();
    }

    EXPECT_EQ(testsupport::EndStatus(run), kDoneStatus);
    Lines expected = {"x.dll", "x.dll.tavro-old"};
    if (!attack.claimsTwoBillionFiles)
        for (const ReleaseFile& file : release) {
            expected.push_back(file.name);
            EXPECT_EQ(ReadFile(install + "/" + file.name), file.bytes) << file.name;
        }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(InstalledNames(), expected);
    EXPECT_EQ(ReadFile(install + "/x.dll"), "the user's x");
    EXPECT_EQ(ReadFile(install + "/x.dll.tavro-old"), "not the user's old x");
    EXPECT_EQ(ReadFile(outside + "/precious.txt"), "precious");
    EXPECT_EQ(fs::directory_iterator(outside) != fs::directory_iterator() &&
                  std::next(fs::directory_iterator(outside)) == fs::directory_iterator(),
              true)
        << "something was put beside the outside file";
    const uid_t nobody = 65534;
    EXPECT_EQ(ownedBy(install, nobody), Lines{});
    EXPECT_EQ(ownedBy(config, nobody), Lines{});
    char version[32] = {};
    GetPrivateProfileStringA("Version", "Ver", "", version, sizeof version, record.c_str());
    EXPECT_STREQ(version, "2.0.1.0");
    if (!attack.journal.empty()) {
        EXPECT_TRUE(fs::exists(config + "/" + stateName(install, ".journal.rejected")));
        EXPECT_NE(ReadFile(config + "/TAVROUpdate.log").find("was set aside, untouched"),
                  std::string::npos);
    }
    // The temporary directory is everyone's, so the log is beside the
    // record, where no attacker can take it: the run's own file, whole.
    struct stat log {};
    ASSERT_EQ(lstat((config + "/TAVROUpdate.log").c_str(), &log), 0);
    EXPECT_TRUE(S_ISREG(log.st_mode));
    EXPECT_NE(ReadFile(config + "/TAVROUpdate.log").find("\r\nend: done: "), std::string::npos);
}

// Every name the run wrote in the temporary directory before it had one of
// its own, and every name inside one such directory, as the attacker would
// prepare them.
const char kPlantFiles[] =
    "set -e\n"
    "for n in TemUpLst.ini TemUpLst.ini.part TAVROUpdate.log; do echo attacker >$T/$n; chmod 666 $T/$n; done\n"
    "mkdir -m 777 $T/upTemp $T/TAVROUpdate-aaaaaa $T/TAVROUpdate-aaaaaa/upTemp\n"
    "for d in $T/upTemp $T/TAVROUpdate-aaaaaa/upTemp; do\n"
    "  for n in a.dll a.dll.part b.exe b.exe.part; do echo attacker >$d/$n; chmod 666 $d/$n; done\n"
    "done\n"
    "echo attacker >$T/TAVROUpdate-aaaaaa/TemUpLst.ini.part\n";

const char kPlantLinks[] =
    "set -e\n"
    "for n in TemUpLst.ini TemUpLst.ini.part TAVROUpdate.log; do ln -s $O/precious.txt $T/$n; done\n"
    "mkdir -m 777 $T/upTemp\n"
    "for n in a.dll a.dll.part b.exe b.exe.part; do ln -s $O/precious.txt $T/upTemp/$n; done\n";

// Whatever list the attacker can find is made to name its own file.
const char kRewriteLists[] =
    "while :; do\n"
    "  for f in $T/TemUpLst.ini $T/*/TemUpLst.ini; do\n"
    "    [ -w \"$f\" ] && printf '[Version]\\nMaxF=1\\nf1=%s/evil.dll\\nVer=2.0.1.0\\n' \"$S\" >\"$f\"\n"
    "  done\n"
    "done\n";

const char kRemakeStaging[] =
    "while :; do\n"
    "  for d in $T $T/TAVROUpdate-*; do\n"
    "    mkdir -m 777 $d/upTemp 2>/dev/null; chmod 777 $d/upTemp 2>/dev/null\n"
    "    for n in a.dll b.exe; do echo attacker >$d/upTemp/$n.new 2>/dev/null && mv -f $d/upTemp/$n.new $d/upTemp/$n; done\n"
    "  done\n"
    "done\n";

const char kLinkStaging[] =
    "while :; do for d in $T $T/TAVROUpdate-*; do ln -sfn $O $d/upTemp 2>/dev/null; done; done\n";

const char kLinkLog[] = "while :; do ln -s $O/precious.txt $T/TAVROUpdate.log 2>/dev/null; done\n";

INSTANTIATE_TEST_SUITE_P(
    Attacks, AttackTable,
    testing::Values(
        Attack{"PlainFilesOfTheAttackersWhereTheRunWritesItsOwn", kPlantFiles, "", ""},
        Attack{"LinksToAFileOutsideWhereTheRunWritesItsOwn", kPlantLinks, "", ""},
        Attack{"TheListRewrittenAfterItArrived", "", kRewriteLists, ""},
        Attack{"TheStagingDirectoryRemadeByTheAttacker", "", kRemakeStaging, ""},
        Attack{"TheStagingDirectoryReplacedByALink", "", kLinkStaging, ""},
        Attack{"TheLogReplacedByALink", kPlantLinks, kLinkLog, ""},
        Attack{"AJournalNamingAnotherDirectory", "", "",
               "state switching\ndirectory $O\nversion 2.0.1.0\nnew $P precious.txt\n"},
        Attack{"AJournalWhoseDirectoryLeavesThroughDotDot", "", "",
               "state switching\ndirectory $I/../outside\nversion 2.0.1.0\nnew $P precious.txt\n"},
        Attack{"AJournalWhoseFilesAreNotAsRecorded", "", "",
               "state switching\ndirectory $I\nversion 2.0.1.0\nold $P $X x.dll\n"},
        Attack{"AListOf41BytesThatClaimsTwoBillionFiles", "", "", "", true}),
    [](const testing::TestParamInfo<Attack>& info) { return std::string(info.param.name); });

}  // namespace
