// The run's log, as support reads it after a whole run: TAVROUpdate.log in
// the temporary directory, replaced by each run, never a part of its outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>

#include "ReadOnlyDirectory.h"
#include "RunFixture.h"
#include "TempDir.h"
#include "update_list/UpdateList.h"

namespace {

namespace fs = std::filesystem;
using httpfixture::Reply;
using testsupport::ReadFile;
using testsupport::ReleaseFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

// Compared with EndStatus, so both carry the "1006 text " that Describe puts before the status
// line's text, and the text is in UTF-8, as GbkToUtf8 leaves it.
const char kDoneStatus[] = "1006 text 程序已经更新完成!(100%)";
const char kNoUpdateStatus[] = "1006 text 您的程序已经是最新最新版本，不需要更新!";

// The log's lines, split at CR LF, with the times that change from run to
// run written as "N ms", the date as "DATE", and the working directory's
// random characters as "XXXXXX".
Lines logLines(const std::string& text)
{
    static const std::regex times("[0-9]+ ms");
    static const std::regex work("TAVROUpdate-[A-Za-z0-9]{6}");
    // Anchored at both ends, so only a line that is the run's heading and nothing else becomes
    // "DATE"; a heading in another form stays as it is and fails the comparison.
    static const std::regex date("^TAVROUpdate run, [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC$");
    Lines lines;
    // A closing CR LF adds no empty line, and a last line without one still counts: "a\r\nb" gives
    // "a" and "b". A lone CR or LF stays inside its line.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = std::regex_replace(text.substr(at, end - at), times, "N ms");
        line = std::regex_replace(line, work, "TAVROUpdate-XXXXXX");
        lines.push_back(std::regex_replace(line, date, "TAVROUpdate run, DATE"));
        at = end + 2;
    }
    return lines;
}

class RunLog : public testsupport::RunFixture {
protected:
    // The length is given because the bytes hold a NUL, at which a plain literal would end: 3 + 1
    // + 5 + 2 = 11, the size the log must show for a.dll.
    const std::vector<ReleaseFile> twoFiles = {{"a.dll", std::string("dll\0bytes\r\n", 11)},
                                               {"b.exe", std::string(40000, 'b')}};
    const std::string logPath = temp + "/TAVROUpdate.log";

    Lines log() const { return logLines(ReadFile(logPath)); }

    std::string get(const std::string& path) const { return "GET \"" + server.Url(path) + "\": "; }

    // The lines every run begins with, up to the endpoint's reply.
    Lines opening(const std::string& reply, const std::string& installed = "2.0.0.0") const
    {
        // The reply is put in as it stands, so this fits only replies that the log neither escapes
        // nor cuts. Hostile replies are compared by their own logged text instead.
        return {"TAVROUpdate run, DATE",
                "install directory \"" + install + "\", temporary directory \"" + temp + "/\", installed version \"" +
                    installed + "\"",
                get("/index.asp?action=Auto") + "status 200, " + std::to_string(reply.size()) + " bytes, N ms",
                "reply \"" + reply + "\""};
    }

    Lines updateDue(const std::string& version) const
    {
        return {"decision: update to \"" + version + "\", greater than \"2.0.0.0\", with the update list \"" +
                    server.Url("/list.ini") + "\"",
                "working directory \"" + temp + "/TAVROUpdate-XXXXXX\\\"",
                get("/list.ini") + "status 200, " + std::to_string(ListFor(twoFiles, version).size()) +
                    " bytes, N ms",
                "decision: the list names 2 files (MaxF), the new version is \"" + version + "\""};
    }
};

Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RunLog, AWholeRunShowsTheReplyEachRequestItsDecisionsAndItsEnd)
{
    const std::string reply = update_list::VersionReply("2.0.1.0", server.Url("/list.ini"));
    const std::string aDll = get("/files/a.dll") + "status 200, 11 bytes, N ms";
    const std::string bExe = get("/files/b.exe") + "status 200, 40000 bytes, N ms";
    const std::string setup = install + "\\TAVROSetUp.exe";  // a Windows path reads as it is
    // A row changes the served release through arrange, and log builds the lines expected of it
    // once the run has ended.
    struct Outcome {
        const char* name;
        std::function<void()> arrange;  // after the release is served
        std::function<Lines()> log;
    };
    const Outcome outcomes[] = {
        {"no update needed", [&] { WriteFile(record, "[Version]\r\nVer=2.0.1.0\r\n"); },
         [&] {
             return opening(reply, "2.0.1.0") +
                    Lines{"end: no update needed: the offered version \"2.0.1.0\" is not greater than \"2.0.1.0\" "
                          "(after N ms)"};
         }},
        {"update done", [] {},
         [&] {
             return opening(reply) + updateDue("2.0.1.0") +
                    Lines{aDll, bExe,
                          "end: done: 2 files installed, the version \"2.0.1.0\" recorded, the setup program \"" +
                              setup + "\" could not be opened (after N ms)"};
         }},
        {"a file already in place", [&] { WriteFile(install + "/a.dll", twoFiles[0].bytes); },
         [&] {
             // a.dll already has the listed bytes, so there is no GET line for it and the end line
             // counts 1 file, not 2.
             return opening(reply) + updateDue("2.0.1.0") +
                    Lines{"decision: \"a.dll\" is in place with the listed size and hash, unchanged", bExe,
                          "end: done: 1 files installed, the version \"2.0.1.0\" recorded, the setup program \"" +
                              setup + "\" could not be opened (after N ms)"};
         }},
        {"the endpoint closes the connection unanswered",
         [&] { server.Route("/index.asp", Reply::Raw("")); },
         [&] {
             // Without a reply only the first two opening lines hold: the third tells of no
             // response in place of a status, and there is no reply line.
             return Lines{opening(reply)[0], opening(reply)[1],
                          get("/index.asp?action=Auto") + "no response (the server's answer is not an HTTP response), N ms",
                          "end: failed: no version reply (after N ms)"};
         }},
        {"a failed transfer", [&] { server.Route("/files/b.exe", Reply::Body("Not Found", 404)); },
         [&] {
             // The body of an error reply is not counted: "Not Found" is served, yet the line says
             // 0 bytes.
             return opening(reply) + updateDue("2.0.1.0") +
                    Lines{aDll, get("/files/b.exe") + "status 404, 0 bytes, N ms, failed: error status",
                          "end: failed: the file \"b.exe\" did not arrive (after N ms)"};
         }},
        {"a transfer cut short",
         [&] { server.Route("/files/b.exe", Reply::CutShort(std::string(1000, 'b'), 40000)); },
         [&] {
             // The reply announces 40000 bytes and sends 1000; the line gives the bytes that came.
             return opening(reply) + updateDue("2.0.1.0") +
                    Lines{aDll,
                          get("/files/b.exe") + "status 200, 1000 bytes, N ms, failed: a read failed (the connection was aborted)",
                          "end: failed: the file \"b.exe\" did not arrive (after N ms)"};
         }},
        {"a file that a redirect sent elsewhere",
         [&] {
             // Two hops, the first to a path and the second to a full address. Each gets a GET
             // line of its own, and only the last one has a size and a time.
             server.Route("/files/b.exe", Reply::Redirect("/moved/b.exe", 301));
             server.Route("/moved/b.exe", Reply::Redirect(server.Url("/files/2/b.exe"), 307));
             server.Route("/files/2/b.exe", Reply::Body(twoFiles[1].bytes));
         },
         [&] {
             return opening(reply) + updateDue("2.0.1.0") +
                    Lines{aDll,
                          get("/files/b.exe") + "status 301, redirected to \"" + server.Url("/moved/b.exe") + "\"",
                          get("/moved/b.exe") + "status 307, redirected to \"" + server.Url("/files/2/b.exe") + "\"",
                          get("/files/2/b.exe") + "status 200, 40000 bytes, N ms",
                          "end: done: 2 files installed, the version \"2.0.1.0\" recorded, the setup program \"" +
                              setup + "\" could not be opened (after N ms)"};
         }},
        {"a failed copy", [&] { fs::create_directory(install + "/b.exe"); },
         [&] {
             // A directory named b.exe stands where the file has to go. Both GET lines come before
             // the failure, since the installation begins only after every file has arrived.
             return opening(reply) + updateDue("2.0.1.0") +
                    Lines{aDll, bExe,
                          "end: copy failed: the installation of 2 files failed and was undone; the record is "
                          "unchanged (after N ms)"};
         }},
    };
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.name);
        // The rows share one fixture, so each starts by putting back the record, the install
        // directory and the routes that an earlier row changed. arrange comes last, because
        // ServeRelease would overwrite its routes. remove_all takes a file, a directory or nothing
        // at all.
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        fs::remove_all(install + "/a.dll");
        fs::remove_all(install + "/b.exe");
        ServeRelease("2.0.1.0", twoFiles);
        outcome.arrange();
        Run();
        EXPECT_EQ(log(), outcome.log());
    }
}

TEST_F(RunLog, EachRunReplacesThePreviousRunsLog)
{
    const std::string outside = root / "outside.txt";
    struct Previous {
        const char* name;
        std::function<void()> make;
    };
    // The first log is far longer than the new one, so any part of it left behind would show as
    // extra lines. The link checks that the run replaces the link itself and does not write
    // through it.
    const Previous previous[] = {
        {"a longer log", [&] { WriteFile(logPath, std::string(100000, 'x') + "\r\nend: done: old run\r\n"); }},
        {"a link to another file, which stays as it was",
         [&] {
             WriteFile(outside, "not the log's");
             fs::create_symlink(outside, logPath);
         }},
    };
    for (const Previous& row : previous) {
        SCOPED_TRACE(row.name);
        // Removes the link and not its target, and clears the log of the row before, without which
        // create_symlink would fail.
        fs::remove(logPath);
        row.make();
        ReplyVersion("TAVRO#2.0.0.0#");
        Run();
        const Lines lines = log();
        // A run that needs no update logs the four opening lines and its end, so five lines mean
        // that nothing of the previous log is left.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines.front(), "TAVROUpdate run, DATE");
        EXPECT_EQ(lines.back().rfind("end: no update needed: ", 0), 0u) << lines.back();
        EXPECT_FALSE(fs::is_symlink(logPath));
    }
    EXPECT_EQ(ReadFile(outside), "not the log's");
}

TEST_F(RunLog, AHostileReplyCannotForgeLinesAndIsBounded)
{
    const std::string longTail(60000, 'A');
    struct Hostile {
        const char* name;
        std::string reply;
        std::string logged;  // the reply's line as the log shows it
    };
    // A byte that could break or close the quoted value is written as % and two hex digits: CR LF
    // becomes %0D%0A and a quote %22. The percent sign becomes %25, so a "%0D" sent as text reads
    // as %250D and cannot be taken for a real CR.
    const Hostile replies[] = {
        {"line breaks", "TAVRO#2.0.0.0#u#\r\nend: done: forged\rend: done\n",
         "reply \"TAVRO#2.0.0.0#u#%0D%0Aend: done: forged%0Dend: done%0A\""},
        // The reply is text: a NUL ends what a read contributes.
        {"a NUL", std::string("TAVRO#2.0.0.0#u#\0\r\nend: done\r\n", 30), "reply \"TAVRO#2.0.0.0#u#\""},
        {"escapes, quotes and bytes outside ASCII", "T#2.0.0.0#%0D\"\x01\x7f\xb8\xfc\x1b[2J\\#",
         "reply \"T#2.0.0.0#%250D%22%01%7F%B8%FC%1B[2J\\#\""},
        {"far longer than a line may be", "T#2.0.0.0#" + longTail + "\r\nend: done",
         "reply \"T#2.0.0.0#" + longTail.substr(0, 502) + "\"... (60021 bytes in all)"},
    };
    for (const Hostile& row : replies) {
        SCOPED_TRACE(row.name);
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        ReplyVersion(row.reply);
        const testsupport::RunOutcome run = Run();
        EXPECT_EQ(testsupport::EndStatus(run), kNoUpdateStatus);
        const std::string text = ReadFile(logPath);
        // A byte of 0x80 or more fails this whether char is signed, and it is negative, or
        // unsigned, and it is above 0x7e.
        for (char byte : text)
            ASSERT_TRUE((byte >= 0x20 && byte < 0x7f) || byte == '\r' || byte == '\n')
                << "byte " << int(static_cast<unsigned char>(byte));
        const Lines lines = log();
        // A forged line would make a sixth. The assertion is fatal because lines[3] and lines[4]
        // are read next.
        ASSERT_EQ(lines.size(), 5u) << text;
        EXPECT_EQ(lines[3], row.logged);
        EXPECT_EQ(lines[4].rfind("end: no update needed: ", 0), 0u) << lines[4];
        EXPECT_LT(text.size(), 4000u);
    }
}

TEST_F(RunLog, ALogThatCannotBeWrittenLeavesTheRunAsItWas)
{
    struct Obstacle {
        const char* name;
        // Null when it cannot be made here.
        std::function<std::shared_ptr<void>()> make;
        bool offersUpdate;  // false: the run needs nothing of the temporary directory
        const char* status;
    };
    const Obstacle obstacles[] = {
        {"a directory stands in the log's place",
         [&] {
             fs::create_directory(logPath);
             // Stands for "made": the pointer only has to be non-null, as there is nothing to undo
             // when it goes.
             return std::make_shared<int>(0);
         },
         true, kDoneStatus},
        {"the temporary directory is read-only",
         [&]() -> std::shared_ptr<void> {
             auto locked = std::make_shared<testsupport::ReadOnlyDirectory>(temp);
             if (!locked->made())
                 std::cout << "skipped: " << locked->failure() << "\n";
             // Null makes the loop pass over this row, with the reason printed, where the
             // directory cannot be made read-only.
             return locked->made() ? locked : nullptr;
         },
         false,
         kNoUpdateStatus},
    };
    for (const Obstacle& row : obstacles) {
        SCOPED_TRACE(row.name);
        WriteFile(record, "[Version]\r\nVer=2.0.0.0\r\n");
        // Comes before make, while the temporary directory can still be written to. The first
        // row's directory has to go, or the last check would hold in the second row whatever the
        // run did.
        fs::remove_all(logPath);
        ServeRelease(row.offersUpdate ? "2.0.1.0" : "2.0.0.0", twoFiles);
        // Held to the end of this turn of the loop, so the obstacle outlasts the run and the
        // checks.
        const std::shared_ptr<void> obstacle = row.make();
        if (!obstacle)
            continue;
        const testsupport::RunOutcome run = Run();
        EXPECT_TRUE(run.workerEnded);
        EXPECT_EQ(testsupport::EndStatus(run), row.status);
        if (row.offersUpdate) {
            EXPECT_EQ(InstalledNames(), (Lines{"a.dll", "b.exe"}));
        }
        // True of a directory in the log's place and of no log at all, so one check serves both
        // rows.
        EXPECT_FALSE(fs::is_regular_file(logPath));
    }
}

}  // namespace
