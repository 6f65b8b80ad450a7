// The first step of the download: from the verified list and what is
// installed, how each entry reaches the staging directory, decided before
// any file is fetched. Every installed file the list names is looked at
// here, once, so that the fetches that follow run one after another with
// nothing between them, and a release of many files in place costs a hash
// of each, not a pause of the window for each.
//
// An entry is one of:
// - in place: it names a size and SHA-256, and the installed file of its
//   name has them (hashed now, whatever its time stamps say). Nothing is
//   fetched, and the installation leaves the file alone.
// - fetched: in the smaller form chosen here, when the list offers one the
//   run can use (a patch whose base is the installed file, else the file
//   compressed), and the file itself when there is none or the form fails.
//
// A name the list gives more than once is installed with the later
// entry's bytes: once an earlier entry of the name is fetched, a later one
// is fetched too, over it, whatever is installed. Each installed file is
// hashed at most once, however many entries name it.
#pragma once

#include "ExpectedFile.h"
#include "FileDigest.h"
#include "ReleaseList.h"
#include "framework.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The digests of installed files, each file read at most once: the first
// answer for a path stands for the rest of the run.
class InstalledFiles {
public:
    explicit InstalledFiles(CString directory);
    const CString& Directory() const { return directory_; }
    // The size and SHA-256 of the installed file `name`; nullopt when it
    // cannot be read whole.
    std::optional<FileDigest> Digest(const CString& name);

private:
    CString directory_;
    std::unordered_map<std::string, std::optional<FileDigest>> digests_;
};

// One entry as the run fetches and stages it.
struct PlannedEntry {
    int number = 0;                     // i of "f<i>"
    CString url;                        // "f<i>"
    CString name;                       // staged and installed under; installable
    ExpectedFile expected;              // "s<i>" and "h<i>"
    std::optional<FileDigest> wanted;   // both of them, when the entry names both
    bool inPlace = false;               // nothing to fetch
    // The installed file's digest, when it may serve: the entry's own bytes,
    // or the base of a patch. Nullopt once an earlier entry fetches the name.
    std::optional<FileDigest> installed;
    // The smaller form to try first; nullptr for none. A patch's base is
    // the installed file, with the digest `installed`.
    const OfferedForm* form = nullptr;
};

// Why a list cannot be fetched at all: an entry the run must not request.
struct PlanRefusal {
    enum class Why {
        UrlTooLong,      // longer than the 259 bytes a read gives: a cut URL names another file
        NotInstallable,  // a name that cannot be staged safely (InstallableName.h)
    };
    int number;
    Why why;
    CString name;  // the local name, for NotInstallable
};

struct DownloadPlan {
    // The list's entries in order of their numbers, up to a refusal.
    std::vector<PlannedEntry> entries;
    std::optional<PlanRefusal> refusal;  // set: nothing may be fetched
};

// The plan for `list`, whose entries' sizes and hashes `expected` holds,
// in the list's order, against the files `installed` holds.
DownloadPlan PlanDownload(const ReleaseList& list, const std::vector<ExpectedFile>& expected,
                          InstalledFiles& installed);
